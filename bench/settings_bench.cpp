// The settings store at a full file: a settings.ini of about 1 MB, 29,000 keys in one section
// beside the program's own settings, just under the store's 1 MiB cap. Beside each figure its
// reference from the same run:
//   startUpReads          what start-up reads (the window placement, the recording format and
//                         the trigger section) of a file changed since it was last read, so
//                         read and parsed once
//   readSettingUnchanged  one ReadSetting of a file unchanged since it was parsed
//   writeSetting          one WriteSetting: the whole file written anew and renamed into place
//   readFile              reading the same file with read(2): the reference
//   manySectionsStartUp   what start-up reads of a settings.ini of the same size made of 66,669
//                         sections of one short entry each, as a hostile or broken tool might
//                         leave it; its counter peak_bytes is how far one parse of it raised the
//                         process's peak resident set
#include "app/settings/setting_keys.h"
#include "bench/bench_support.h"
#include "platform/ini/store_file.h"
#include "platform/settings_store/settings_store.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace setting_keys;

constexpr int ExtraKeys = 29000;

QByteArray fullStore()
{
    QByteArray text = "[RecordProperties]\nSamples=3\nBits=1\nChannels=1\n\n"
                      "[Triggers]\nTrigger1=1\nTrigger2=2\nTrigger3=3\nTrigger4=4\n\n"
                      "[Display]\n";
    // The program's own keys last, behind all the others of their section.
    for (int i = 0; i < ExtraKeys; ++i)
        text += QByteArray("Note") + QByteArray::number(i).rightJustified(5, '0') +
                "=a note kept by some tool\n";
    text += "MainTop=1200\nMainLeft=900\nMainWidth=6100\nMainHeight=8000\n";
    return text;
}

// The program's own settings, then 66,669 sections of one entry each, to just under the cap.
QByteArray manySectionsStore()
{
    QByteArray text = "[RecordProperties]\nSamples=3\nBits=1\nChannels=1\n\n"
                      "[Triggers]\nTrigger1=1\nTrigger2=2\nTrigger3=3\nTrigger4=4\n\n"
                      "[Display]\nMainTop=1200\nMainLeft=900\nMainWidth=6100\nMainHeight=8000\n";
    for (int i = 0; i < 66669; ++i)
        text += "[S" + QByteArray::number(i).rightJustified(7, '0') + "]\nk=v\n";
    return text;
}

// Two configuration folders holding the same store: switching between them makes the store
// read a file it has not parsed.
std::vector<QString> makeFolders(const QByteArray &text, const char *prefix)
{
    std::vector<QString> all;
    for (const char *side : {"a", "b"}) {
        const QString folder =
            bench::workDir() + u'/' + QLatin1String(prefix) + u'-' + QLatin1String(side);
        QDir().mkpath(folder + QStringLiteral("/Ondavox"));
        QFile file(folder + QStringLiteral("/Ondavox/settings.ini"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            std::abort();
        all.push_back(folder);
    }
    return all;
}

const std::vector<QString> &folders()
{
    static const std::vector<QString> made = makeFolders(fullStore(), "settings");
    return made;
}

const std::vector<QString> &manySectionsFolders()
{
    static const std::vector<QString> made = makeFolders(manySectionsStore(), "sections");
    return made;
}

QString read(const QString &section, const QString &key)
{
    return settings_store::ReadSetting(Application, section, key, QStringLiteral("none"));
}

// Start-up's reads of the store in folder; false when they did not find what it holds.
bool startUp(const QString &folder)
{
    settings_store::setFolder(folder);
    for (const char *edge : {"Top", "Left", "Width", "Height"})
        benchmark::DoNotOptimize(read(Display, QStringLiteral("Main") + QLatin1String(edge)));
    const QString samples = read(RecordProperties, Samples);
    benchmark::DoNotOptimize(read(RecordProperties, Bits));
    benchmark::DoNotOptimize(read(RecordProperties, Channels));
    const auto triggers = settings_store::ReadSection(Application, Triggers);
    return samples == QLatin1String("3") && triggers.size() == 4;
}

void startUpReads(benchmark::State &state)
{
    std::size_t turn = 0;
    for (auto _ : state) {
        if (!startUp(folders()[turn++ % folders().size()])) {
            state.SkipWithError("the full store did not read as written");
            break;
        }
    }
}
BENCHMARK(startUpReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peak resident set starts again from what the process holds now; false where the kernel
// does not offer that. Memory freed before is handed back first: pages the allocator kept
// would take a parse's allocations without raising the resident set.
bool resetPeakResident()
{
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return bool(clear);
}

void manySectionsStartUp(benchmark::State &state)
{
    // One parse measured apart from the timed ones, so that the peak is that of a parse alone.
    const std::vector<QString> &both = manySectionsFolders();
    settings_store::setFolder(folders().front());
    read(Display, QStringLiteral("MainTop"));
    if (!resetPeakResident()) {
        state.SkipWithError("the peak resident set cannot be reset");
        return;
    }
    const std::int64_t before = bench::residentBytes();
    const bool readBack = startUp(both.front());
    const std::int64_t peak = bench::peakResidentBytes();
    if (!readBack || before < 0 || peak < 0) {
        state.SkipWithError("the store of many sections did not read as written");
        return;
    }
    state.counters["peak_bytes"] = double(std::max<std::int64_t>(peak - before, 0));

    std::size_t turn = 1;
    for (auto _ : state) {
        if (!startUp(both[turn++ % both.size()])) {
            state.SkipWithError("the store of many sections did not read as written");
            break;
        }
    }
}
BENCHMARK(manySectionsStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

void readSettingUnchanged(benchmark::State &state)
{
    settings_store::setFolder(folders().front());
    read(Display, QStringLiteral("MainTop"));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(Display, QStringLiteral("MainHeight")));
}
BENCHMARK(readSettingUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void writeSetting(benchmark::State &state)
{
    settings_store::setFolder(folders().front());
    int value = 0;
    for (auto _ : state) {
        if (!settings_store::WriteSetting(Application, Display, QStringLiteral("MainTop"),
                                          QString::number(1200 + value++ % 2))) {
            state.SkipWithError("the full store could not be written");
            break;
        }
    }
}
BENCHMARK(writeSetting)->Unit(benchmark::kMillisecond)->UseRealTime();

void readFile(benchmark::State &state)
{
    const QByteArray path =
        QFile::encodeName(folders().front() + QStringLiteral("/Ondavox/settings.ini"));
    std::vector<char> buffer(ini::MaximumStoreSize + 1);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the store");
            break;
        }
        ssize_t got = 0;
        std::size_t filled = 0;
        while ((got = ::read(fd, buffer.data() + filled, buffer.size() - filled)) > 0)
            filled += std::size_t(got);
        ::close(fd);
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(readFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::benchMain(argc, argv);
}
