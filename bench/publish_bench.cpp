// Publishing a call of ten minutes at 44100 Hz, 16 bits, two channels (105.8 MB) from the spool
// into a calls folder, beside cp of the same file into the same folder, in the same run:
//   publishCall  the part file written, flushed, checked, renamed; the spool's file removed
//   cp           cp of the call, nothing flushed: the reference
//   cpSync       cp, then the copy flushed (as `sync FILE`): the reference at the same safety
// The calls folder is ONDAVOX_BENCH_PUBLISH_FOLDER when set (a share, say), else a folder
// beside the spool. Before each copy the folder's file system is flushed and the copy before
// removed, outside the time, so no copy pays for the one before it. The call is read from the
// page cache by all three.
#include "app/calllog/publish_call.h"
#include "bench/bench_support.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr qint64 AudioBytes = qint64(44100) * 2 * 2 * 600;
const QString CallName = QStringLiteral("NEW » 960717143005 µ600000.wav");

QString spoolFolder()
{
    static const QString folder = [] {
        const QString f = bench::workDir() + QStringLiteral("/spool");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

QString callsFolder()
{
    static const QString folder = [] {
        const QByteArray chosen = qgetenv("ONDAVOX_BENCH_PUBLISH_FOLDER");
        const QString f = chosen.isEmpty() ? bench::workDir() + QStringLiteral("/Calls")
                                           : QString::fromLocal8Bit(chosen);
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// The call, written once and read once, so every copy finds it in the page cache; each
// publish takes a link to it as its spool file.
const QByteArray &callPath()
{
    static const QByteArray path = [] {
        const QByteArray p = QFile::encodeName(spoolFolder() + QStringLiteral("/call.wav"));
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
        if (fd < 0)
            std::abort();
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 7 % 251);
        for (qint64 left = AudioBytes + 44; left > 0; left -= qint64(block.size()))
            bench::writeAll(fd, block.data(), size_t(std::min<qint64>(left, block.size())));
        ::close(fd);
        return p;
    }();
    return path;
}

QByteArray targetPath()
{
    return QFile::encodeName(callsFolder() + u'/' + CallName);
}

// Removes the copy before and flushes the folder's file system, outside the time; false, with
// the run ended, when a file for the copy cannot be had.
bool startClean(benchmark::State &state, const QByteArray &spoolPath = QByteArray())
{
    state.PauseTiming();
    ::unlink(targetPath().constData());
    if (!spoolPath.isEmpty()) {
        ::unlink(spoolPath.constData());
        if (::link(callPath().constData(), spoolPath.constData()) != 0) {
            state.SkipWithError(std::strerror(errno));
            return false;
        }
    }
    const int folder =
        ::open(QFile::encodeName(callsFolder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
    state.ResumeTiming();
    return true;
}

bool runCp()
{
    const QByteArray to = targetPath();
    char *argv[] = {const_cast<char *>("cp"), const_cast<char *>(callPath().constData()),
                    const_cast<char *>(to.constData()), nullptr};
    pid_t pid = -1;
    int status = 0;
    return posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void publishCall(benchmark::State &state)
{
    const QString spoolFile = spoolFolder() + u'/' + CallName;
    const QByteArray spoolPath = QFile::encodeName(spoolFile);
    for (auto _ : state) {
        if (!startClean(state, spoolPath))
            break;
        const PublishResult result = publishCall(spoolFile, callsFolder(), CallName);
        if (!result.published() || result.name != CallName) {
            state.SkipWithError(result.reason.toStdString().c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (AudioBytes + 44));
}

void cp(benchmark::State &state)
{
    for (auto _ : state) {
        startClean(state);
        if (!runCp()) {
            state.SkipWithError("cp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * (AudioBytes + 44));
}

void cpSync(benchmark::State &state)
{
    for (auto _ : state) {
        startClean(state);
        const int fd = runCp() ? ::open(targetPath().constData(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0 || ::fsync(fd) != 0) {
            state.SkipWithError("cp or its flush failed");
            break;
        }
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * (AudioBytes + 44));
}

} // namespace

BENCHMARK(publishCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(cpSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    return bench::benchMain(argc, argv);
}
