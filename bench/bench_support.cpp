/*
 * Gives the benchmarks a shared working folder, a PCM setup for the control, memory readings from
 * the kernel and a common main. The folder is chosen on the first request and kept for the rest of
 * the process. A failed write or temporary folder ends the process with status 2, while a missing
 * memory field comes back as -1.
 */
#include "bench/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {

QString workDir()
{
    // Runs once, so a later change to the variable has no effect.
    static const QString dir = [] {
        const QByteArray chosen = qgetenv("ONDAVOX_BENCH_DIR");
        if (!chosen.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(chosen));
            return QString::fromLocal8Bit(chosen);
        }
        // Lives until exit; its destructor removes what the benchmarks left behind.
        static QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/ondavox-bench.XXXXXX"));
        if (!temp.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            std::exit(2);
        }
        return temp.path();
    }();
    return dir;
}

void setFormat(CTapevineCtrl &ctrl, int rate, int bits, int channels, std::int32_t bufferBytes)
{
    auto &p = ctrl.properties();
    p.Format = 1;
    p.Channels = std::int16_t(channels);
    p.BitsPerSample = std::int16_t(bits);
    // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4. The byte rate below is derived from it,
    // so this must be set first.
    p.BlockAlign = std::int16_t(channels * bits / 8);
    p.SamplesPerSec = rate;
    p.AvgBytesPerSec = rate * p.BlockAlign;
    p.BufferSize = bufferBytes;
}

namespace {

std::int64_t statusField(const char *name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t len = std::strlen(name);
    while (std::getline(in, line)) {
        // The colon rules out longer field names with the same beginning. stoll skips the padding
        // and stops at the unit: "VmRSS:  2048 kB" gives 2097152.
        if (line.compare(0, len, name) == 0 && line.size() > len && line[len] == ':')
            return std::stoll(line.substr(len + 1)) * 1024; // the kernel reports kB
    }
    return -1;
}

} // namespace

std::int64_t residentBytes()
{
    return statusField("VmRSS");
}
std::int64_t peakResidentBytes()
{
    return statusField("VmHWM");
}

void writeAll(int fd, const char *data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop could spin without progress.
        if (n <= 0) {
            std::fprintf(stderr, "write failed: %s\n", std::strerror(errno));
            std::exit(2);
        }
        // A write may take only part of the block, so the next one continues after it.
        data += n;
        count -= std::size_t(n);
    }
}

int benchMain(int argc, char **argv)
{
    // Strips the library's own flags from argv, so whatever remains is rejected before Qt starts.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
