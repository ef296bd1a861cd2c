// Whether memory grows over a long recording: eight hours at 8000 Hz, 8-bit mono, through the
// engine and the simulated device, against the same amount written with write(2). What counts
// is the resident set at the end against the one after a warm-up, when every allocation the
// steady state needs has been made.
#include "bench/bench_support.h"

#include "platform/ole/automation_error.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Rate = 8000; // 8-bit mono: one byte a frame
constexpr std::int64_t Seconds = 8 * 3600;
// The program's buffers hold four seconds.
constexpr std::int32_t BufferBytes = 4 * Rate;
constexpr std::int64_t Buffers = Seconds * Rate / BufferBytes;
// Two minutes of recording before the first reading.
constexpr std::int64_t WarmUpBuffers = 30;
constexpr std::int64_t WaveHeaderBytes = 44;

void report(benchmark::State &state, std::int64_t before, std::int64_t after)
{
    state.counters["rss_warm_bytes"] = double(before);
    state.counters["rss_end_bytes"] = double(after);
    state.counters["rss_growth_bytes"] = double(after - before);
    state.counters["rss_peak_bytes"] = double(bench::peakResidentBytes());
    state.counters["written_bytes"] = double(Buffers * BufferBytes);
    state.counters["recorded_seconds"] = double(Buffers * BufferBytes / Rate);
}

void engineLongRecording(benchmark::State &state)
{
    const QString path = bench::workDir() + QStringLiteral("/long.wav");
    std::int64_t before = -1;
    std::int64_t after = -1;
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    for (auto _ : state) {
        ControlPtr control(new CTapevineCtrl);
        CTapevineCtrl &ctrl = *control;
        bench::setFormat(ctrl, Rate, 8, 1, BufferBytes);
        ctrl.properties().FileName = path;
        try {
            ctrl.RecordStart();
            for (std::int64_t i = 0; i < Buffers; ++i) {
                if (i == WarmUpBuffers)
                    before = bench::residentBytes();
                sim.step(std::size_t(BufferBytes));
                // As the event loop does: every receiver at once. Only a pass over all of them
                // compacts Qt's posted-event list, which a filtered pass leaves to grow.
                QCoreApplication::sendPostedEvents();
            }
            after = bench::residentBytes();
            ctrl.RecordStop();
        } catch (const AutomationError &e) {
            state.SkipWithError(e.what());
            break;
        }
        if (QFileInfo(path).size() != WaveHeaderBytes + Buffers * BufferBytes)
            state.SkipWithError("the file does not hold every byte delivered");
        QFile::remove(path);
    }
    wavein::setActiveDriver(nullptr);
    report(state, before, after);
}

void rawLongRecording(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(bench::workDir() + QStringLiteral("/long.bin"));
    std::int64_t before = -1;
    std::int64_t after = -1;
    std::vector<char> block(static_cast<std::size_t>(BufferBytes));
    wavein::SimulatedDriver::fillSignal(block.data(), 0, block.size());
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("cannot create the file");
            break;
        }
        for (std::int64_t i = 0; i < Buffers; ++i) {
            if (i == WarmUpBuffers)
                before = bench::residentBytes();
            bench::writeAll(fd, block.data(), block.size());
        }
        after = bench::residentBytes();
        ::close(fd);
        ::unlink(path.constData());
    }
    report(state, before, after);
}

// One pass each is the measurement; repeating it would only measure the same steady state.
BENCHMARK(engineLongRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(rawLongRecording)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::benchMain(argc, argv);
}
