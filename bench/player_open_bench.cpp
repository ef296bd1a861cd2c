// What opening a call costs the player: the header walked here, the checked sound handed to
// libsndfile, all of it on a thread of its own with a deadline, as a click on a row does it.
// Beside it, from the same run, libsndfile opening the same file by its own parser on the
// caller's thread, which is what the player did before, and the walk on the caller's thread
// without the thread around it.
#include "platform/player/sound_file.h"
#include "platform/player/timed_open.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sndfile.h>

namespace {

// A minute of the recorder's 8000 Hz 8-bit mono, with its 44-byte header.
const QString &callPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("Caller» 961231235959 µ60000.wav"));
        constexpr int Bytes = 8000 * 60;
        QByteArray b("RIFF", 4);
        const auto put = [&b](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b.append(char(v >> (8 * i) & 0xff));
        };
        put(36 + Bytes, 4);
        b.append("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(8000, 4);
        put(8000, 4);
        put(1, 2);
        put(8, 2);
        b.append("data", 4);
        put(Bytes, 4);
        b.append(QByteArray(Bytes, '\x80'));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            qFatal("cannot write the benchmark's call");
        return p;
    }();
    return path;
}

void playerOpen(benchmark::State &state)
{
    const QString &path = callPath();
    for (auto _ : state) {
        QString error;
        auto file = player::openWithin(path, player::OpenDeadline, &error);
        if (!file) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(file->frames());
    }
}
BENCHMARK(playerOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void walkOnTheCallersThread(benchmark::State &state)
{
    const QString &path = callPath();
    for (auto _ : state) {
        QString error;
        auto file = player::SoundFile::open(path, &error);
        if (!file) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(file->frames());
    }
}
BENCHMARK(walkOnTheCallersThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void sndfileOpen(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(callPath());
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE *file = sf_open(path.constData(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError(sf_strerror(nullptr));
            return;
        }
        benchmark::DoNotOptimize(info.frames);
        sf_close(file);
    }
}
BENCHMARK(sndfileOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
