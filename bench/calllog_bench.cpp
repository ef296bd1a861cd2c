// The call log at a full folder: 100,001 call files (empty files under generated names), as
// every rename, deletion and finished recording rebuilds the list from it. Beside each figure
// its reference from the same run:
//   rebuild    the call library's reload (load and sort) until the grid shows the rows,
//              against ls -f of the same folder; also with the list made to show only the
//              newest 50,000, as a folder larger than the list is loaded
//   rename     one description edit with its reload, against the same ls -f
//   sort       the call list's quicksort against std::sort with the same comparison on
//              100,000 keys: random, sorted, reversed, all equal ("NEW")
//   memory     the resident memory the list and the grid take at 100,001 calls, beside the
//              bytes of the file names themselves
//   kept       the rebuild of the same folder with 10,000 of its calls keeping a selection,
//              beside the rebuild without; opening a call that keeps a selection, beside
//              opening one that keeps none
#include "app/calllog/call_log.h"
#include "app/calllog/call_sort.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/calls_folder_watcher.h"
#include "app/calllog/kept_selections.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "bench/bench_support.h"
#include "bench/morning_show_call.h"
#include "bench/widget_bench_main.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/wave/pcm_wave.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int Calls = 100001;
constexpr int SortEntries = 100000;

constexpr int KeptCalls = 10000;

// A program folder of the benchmark, its calls folder filled once: a hidden marker says the
// folder is complete, so later runs in the same folder reuse it. Of the calls of a folder
// that keeps selections, every tenth up to KeptCalls keeps one.
QString filledProgramFolder(const QString &name, bool keepSelections)
{
    const QString program = bench::workDir() + u'/' + name;
    const QString calls = CallsFolder(program);
    const QString marker = calls + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return program;
    QDir(calls).removeRecursively();
    QDir().mkpath(calls);
    std::mt19937 random(1996);
    for (int i = 0; i < Calls; ++i) {
        const QString name = bench::morningShowCallName(i, random);
        const int fd =
            ::open(QFile::encodeName(calls + u'/' + name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) {
            std::perror("cannot create a call file");
            std::exit(2);
        }
        ::close(fd);
        if (keepSelections && i % 10 == 0 && i / 10 < KeptCalls) {
            const files::SystemDone kept = KeptSelections(calls).keep(
                name, {1000, 2000, *callContentHash(calls + u'/' + name)});
            if (!kept) {
                std::fprintf(stderr, "cannot keep a selection: %s\n",
                             qPrintable(kept.error().reason()));
                std::exit(2);
            }
        }
    }
    QFile(marker).open(QIODevice::WriteOnly);
    return program;
}

QString programFolder()
{
    static const QString folder = filledProgramFolder(QStringLiteral("calllog"), false);
    return folder;
}

QString keptProgramFolder()
{
    static const QString folder = filledProgramFolder(QStringLiteral("calllog-kept"), true);
    return folder;
}

// A call file of ms milliseconds of silence: the 44-byte header, 8000 Hz, 16 bits, mono.
QByteArray silentCall(int ms)
{
    const quint32 data = quint32(ms) * 16;
    QByteArray wave(pcmwave::HeaderBytes, '\0');
    pcmwave::writeHeader(pcmwave::Format{pcmwave::FormatPcm, 1, 8000, 16000, 2, 16}, data,
                         wave.data());
    return wave + QByteArray(qsizetype(data), '\0');
}

// A program folder of two real calls of a minute, 8000 Hz 16-bit mono silence, the first
// keeping a selection.
QString openProgramFolder()
{
    static const QString folder = [] {
        const QString program = bench::workDir() + QStringLiteral("/calllog-open");
        const QString calls = CallsFolder(program);
        QDir(calls).removeRecursively();
        QDir().mkpath(calls);
        for (const char *name :
             {"Kept» 960717143005 µ60000.wav", "Whole» 960717150000 µ60000.wav"}) {
            QFile file(calls + u'/' + QString::fromUtf8(name));
            if (!file.open(QIODevice::WriteOnly) || !file.write(silentCall(60000)))
                std::exit(2);
        }
        return program;
    }();
    return folder;
}

// The main window's hosts, as far as the call log uses them.
struct Window
{
    explicit Window(int listLimit = MaxListedNames, const QString &program = programFolder())
    {
        player::setActiveBackend(&output);
        grid.setWidth(9000);
        grid.setHeight(4500);
        grid.setColumnCount(3);
        grid.Column(0).setWidth(9000 - 3360);
        grid.Column(1).setWidth(2100);
        grid.Column(2).setWidth(700);
        grid.Column(2).setAlignment(1);
        grid.show();
        hosts.grid = &grid;
        hosts.player = &mci;
        CallLogContext context;
        context.callsFolder = CallsFolder(program);
        context.listLimit = listLimit;
        // The note that the list leaves calls out is no part of the work measured.
        context.tell = [](const CallLogMessage &) {};
        log = std::make_unique<CallLog>(hosts, std::move(context));
        log->connectGrid();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        log.reset();
        player::setActiveBackend(nullptr);
    }
    // Shows what the handler left, as the window does once it returns.
    void show()
    {
        grid.setCurrentRow(0);
        QCoreApplication::processEvents();
    }

    player::SimulatedBackend output;
    CallGrid grid;
    MediaPlayerHost mci;
    Hosts hosts;
    std::unique_ptr<CallLog> log;
};

void rebuild(benchmark::State &state)
{
    Window window;
    for (auto _ : state) {
        window.log->library().reload();
        window.show();
    }
    if (window.log->callList().size() != std::size_t(Calls))
        state.SkipWithError("the list does not hold every call");
    state.SetItemsProcessed(state.iterations() * Calls);
}

// The same where the list shows fewer calls than the folder holds: the newest are picked out.
void rebuildOverLimit(benchmark::State &state)
{
    constexpr int Shown = 50000;
    Window window(Shown);
    for (auto _ : state) {
        window.log->library().reload();
        window.show();
    }
    if (window.log->callList().size() != std::size_t(Shown))
        state.SkipWithError("the list does not hold the newest calls");
    state.SetItemsProcessed(state.iterations() * Calls);
}

// The rebuild of a folder of as many calls, 10,000 of which keep a selection.
void rebuildWithKept(benchmark::State &state)
{
    Window window(MaxListedNames, keptProgramFolder());
    for (auto _ : state) {
        window.log->library().reload();
        window.show();
    }
    const CallList &calls = window.log->callList();
    if (calls.size() != std::size_t(Calls) ||
        std::count_if(calls.begin(), calls.end(),
                      [](const CallEntry &e) { return e.SelectionKept; }) != KeptCalls)
        state.SkipWithError("the list does not hold every call and kept selection");
    state.SetItemsProcessed(state.iterations() * Calls);
}

// A call opened in the player as a pick of its row opens it: argument 0 the call that keeps a
// selection, 1 the one that keeps none.
void openCall(benchmark::State &state)
{
    Window window(MaxListedNames, openProgramFolder());
    CallLibrary &library = window.log->library();
    library.reload();
    const QString kept = QStringLiteral("Kept» 960717143005 µ60000.wav");
    if (!library.keepSelection(kept, 5000, 47500)) {
        state.SkipWithError("the selection cannot be kept");
        return;
    }
    library.reload();
    const int row = int(*library.find(
        state.range(0) == 0 ? kept : QStringLiteral("Whole» 960717150000 µ60000.wav")));
    for (auto _ : state) {
        library.setCurrentRow(row);
        window.log->OpenSelectedCall();
    }
    const CallEntry &entry = library.calls()[std::size_t(row)];
    if (entry.SelectionKept != (state.range(0) == 0) || entry.SelectionEnd <= 0)
        state.SkipWithError("the call opened without its selection");
}

// ls -f of the calls folder, its listing written to /dev/null.
void lsF(benchmark::State &state)
{
    const QByteArray folder = QFile::encodeName(CallsFolder(programFolder()));
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char *argv[] = {const_cast<char *>("ls"), const_cast<char *>("-f"),
                        const_cast<char *>(folder.constData()), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("ls -f failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Calls);
}

// One description edit as the operator makes it: the current row's description typed anew,
// the file renamed, the list rebuilt and the edited call made current.
void renameWithReload(benchmark::State &state)
{
    Window window;
    window.log->library().reload();
    window.show();
    int n = 0;
    for (auto _ : state) {
        const QString description = QStringLiteral("Edited %1").arg(n++ % 2);
        window.grid.setCurrentRow(Calls / 2);
        window.log->CellEdited(0, description);
        QCoreApplication::processEvents();
        const CallEntry *entry = window.log->currentEntry();
        if (!entry || entry->Description() != description) {
            state.SkipWithError("the edited call is not the current one");
            break;
        }
    }
}

// The list following its folder after a change made elsewhere: a call renamed by hand, heard
// through the folder's watcher, the list rebuilt with the current row kept.
void followUp(benchmark::State &state)
{
    Window window;
    window.log->library().reload();
    window.show();
    CallsFolderWatcher watcher(CallsFolder(programFolder()));
    bool followed = false;
    QObject::connect(&watcher, &CallsFolderWatcher::changed, [&] {
        window.log->FollowFolder();
        followed = true;
    });
    const QString folder = CallsFolder(programFolder());
    const QString a = folder + QStringLiteral("/Followed» 960717143005 µ1.wav");
    const QString b = folder + QStringLiteral("/Followed again» 960717143005 µ1.wav");
    QFile::copy(folder + u'/' + QDir(folder).entryList({QStringLiteral("*.wav")}).first(), a);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        followed = false;
        const bool renamed = n++ % 2 ? QFile::rename(b, a) : QFile::rename(a, b);
        // Only the follow-up itself is timed: the watcher's settling wait is not work.
        while (!followed && renamed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.ResumeTiming();
        window.log->FollowFolder();
        window.show();
    }
    // The folder is the other benchmarks' too: it is left with its 100,001 calls.
    QFile::remove(a);
    QFile::remove(b);
    state.SetItemsProcessed(state.iterations() * Calls);
}

// ---- the sort ----------------------------------------------------------------------------

// As the call list sorts: a view of each entry's key, made once, and the entry's index.
struct SortItem
{
    QStringView key;
    quint32 index;
};

bool byKey(const SortItem &a, const SortItem &b)
{
    return a.key < b.key;
}

enum class Order { Random, Sorted, Reversed, AllEqual };

const std::vector<SortItem> &sortInput(Order order)
{
    static std::map<Order, std::vector<QString>> keys;
    static std::map<Order, std::vector<SortItem>> inputs;
    std::vector<SortItem> &items = inputs[order];
    if (!items.empty())
        return items;
    std::vector<QString> &texts = keys[order];
    std::mt19937 random(1996);
    for (int i = 0; i < SortEntries; ++i)
        texts.push_back(order == Order::AllEqual
                            ? QStringLiteral("NEW")
                            : QStringLiteral("CALLER %1 FROM THE MORNING SHOW").arg(random()));
    for (int i = 0; i < SortEntries; ++i)
        items.push_back(SortItem{texts[std::size_t(i)], quint32(i)});
    if (order == Order::Sorted || order == Order::Reversed)
        std::sort(items.begin(), items.end(), byKey);
    if (order == Order::Reversed)
        std::reverse(items.begin(), items.end());
    return items;
}

template <bool Quick> void sortKeys(benchmark::State &state)
{
    const std::vector<SortItem> &input = sortInput(Order(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SortItem> items = input;
        state.ResumeTiming();
        if constexpr (Quick)
            quickSortCalls(items, byKey);
        else
            std::sort(items.begin(), items.end(), byKey);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * SortEntries);
}

void quickSort(benchmark::State &state)
{
    sortKeys<true>(state);
}

void stdSort(benchmark::State &state)
{
    sortKeys<false>(state);
}

// ---- memory ------------------------------------------------------------------------------

void memoryAtFullFolder(benchmark::State &state)
{
    std::int64_t list = 0;
    std::int64_t grid = 0;
    for (auto _ : state) {
        Window window;
        const std::int64_t empty = bench::residentBytes();
        window.log->library().reload();
        const std::int64_t listed = bench::residentBytes();
        window.show();
        const std::int64_t shown = bench::residentBytes();
        list = listed - empty;
        grid = shown - listed;
    }
    std::int64_t nameBytes = 0;
    listCallFiles(CallsFolder(programFolder()),
                  [&](QStringView name) { nameBytes += name.toUtf8().size(); });
    state.counters["list_bytes"] = double(list);
    state.counters["grid_bytes"] = double(grid);
    state.counters["name_bytes"] = double(nameBytes);
    state.counters["calls"] = Calls;
}

} // namespace

BENCHMARK(rebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rebuildOverLimit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(lsF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rebuildWithKept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(openCall)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(renameWithReload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(followUp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(quickSort)
    ->Arg(int(Order::Random))
    ->Arg(int(Order::Sorted))
    ->Arg(int(Order::Reversed))
    ->Arg(int(Order::AllEqual))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(stdSort)
    ->Arg(int(Order::Random))
    ->Arg(int(Order::Sorted))
    ->Arg(int(Order::Reversed))
    ->Arg(int(Order::AllEqual))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(memoryAtFullFolder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return bench::widgetBenchMain(argc, argv, true);
}
