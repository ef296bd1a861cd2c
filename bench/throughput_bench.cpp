// How fast the engine and its writer take buffers when the device delivers flat out, against
// plain write(2) of the same blocks to the same folder: what the recorder adds on top of the
// system call it cannot avoid.
#include "bench/bench_support.h"

#include "control/riff_file.h"
#include "platform/ole/automation_error.h"
#include "platform/wavein/simulated_wave_in.h"
#include "platform/wavein/wave_in_driver.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// 44100 Hz, 16-bit stereo: the studio's format, four bytes a frame.
constexpr int Rate = 44100;
constexpr int FrameBytes = 4;
constexpr std::int64_t WaveHeaderBytes = 44;

// A new file is begun after this many bytes, by every side alike, so a long run neither nears
// the WAVE size limit nor leaves gigabytes of dirty pages behind it. The clock is stopped while
// files change: what is measured is the steady stream, not opening and closing. (The writer
// truncates the files it creates, which makes ext4 start writing a file back when it is
// closed, and removing it then waits for that; none of it is a cost per buffer.)
constexpr std::int64_t FileBytes = 64 << 20;

// A device that delivers one prepared block of the signal at each step, so the engine can be
// timed without the cost of generating audio: what is left is the device's copy into the
// queued buffer, the completion, and the engine and writer.
class BlockDriver final : public wavein::Driver
{
public:
    explicit BlockDriver(std::size_t blockBytes) : m_block(blockBytes)
    {
        wavein::SimulatedDriver::fillSignal(m_block.data(), 0, m_block.size());
    }

    wavein::Result openSource(const wavein::Format &, const std::string &, wavein::Sink &sink,
                              std::unique_ptr<wavein::Source> *source) override
    {
        auto s = std::make_unique<BlockSource>(*this, sink);
        m_source = s.get();
        *source = std::move(s);
        return wavein::Ok;
    }

    void step()
    {
        if (m_source && m_source->started)
            m_source->sink.deliver(m_block.data(), m_block.size());
    }

private:
    struct BlockSource final : wavein::Source
    {
        BlockSource(BlockDriver &d, wavein::Sink &s) : driver(d), sink(s) {}
        ~BlockSource() override
        {
            if (driver.m_source == this)
                driver.m_source = nullptr;
        }
        wavein::Result start() override
        {
            started = true;
            return wavein::Ok;
        }
        // Deliveries happen on the benchmark's thread, between calls, so none is in progress.
        void stop() override { started = false; }

        BlockDriver &driver;
        wavein::Sink &sink;
        bool started = false;
    };

    std::vector<char> m_block;
    BlockSource *m_source = nullptr;
};

// Records flat out through the active driver: step() makes the device fill one buffer, whose
// completion is then handled as the event loop would handle it.
template <typename Step> void recordFlatOut(benchmark::State &state, Step step)
{
    const auto bufferBytes = std::int32_t(state.range(0));
    const QString path = bench::workDir() + QStringLiteral("/engine.wav");
    QFile::remove(path);
    {
        ControlPtr control(new CTapevineCtrl);
        CTapevineCtrl &ctrl = *control;
        bench::setFormat(ctrl, Rate, 16, 2, bufferBytes);
        ctrl.properties().FileName = path;

        std::int64_t inFile = 0;
        bool ok = true;
        auto finishFile = [&] {
            ctrl.RecordStop();
            // Everything the device delivered must be in the file, or the figure is not
            // the figure of a working recorder.
            const std::int64_t size = QFileInfo(path).size();
            if (size != WaveHeaderBytes + inFile) {
                state.SkipWithError("the file does not hold every byte delivered");
                ok = false;
            }
            QFile::remove(path);
            inFile = 0;
        };
        try {
            ctrl.RecordStart();
            for (auto _ : state) {
                step();
                // As the event loop does: every receiver at once. Only a pass over all of them
                // compacts Qt's posted-event list, which a filtered pass leaves to grow.
                QCoreApplication::sendPostedEvents();
                inFile += bufferBytes;
                if (inFile >= FileBytes) {
                    state.PauseTiming();
                    finishFile();
                    if (ok)
                        ctrl.RecordStart();
                    state.ResumeTiming();
                    if (!ok)
                        break;
                }
            }
            if (ok)
                finishFile();
        } catch (const AutomationError &e) {
            state.SkipWithError(e.what());
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The engine fed by the simulated device, which generates its signal as it goes.
void engineWrite(benchmark::State &state)
{
    const std::size_t frames = std::size_t(state.range(0) / FrameBytes);
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);
    recordFlatOut(state, [&] { sim.step(frames); });
    wavein::setActiveDriver(nullptr);
}

// The engine fed prepared blocks.
void engineWriteBlocks(benchmark::State &state)
{
    BlockDriver driver(std::size_t(state.range(0)));
    wavein::setActiveDriver(&driver);
    recordFlatOut(state, [&] { driver.step(); });
    wavein::setActiveDriver(nullptr);
}

// The writer alone, fed the blocks as the engine feeds it: one Write and one size update per
// block, in a file begun as the engine begins one. The difference from write(2) is what the
// writer adds; the difference from the engine is the device and the completions.
void writerWrite(benchmark::State &state)
{
    const auto bufferBytes = std::int32_t(state.range(0));
    const QString path = bench::workDir() + QStringLiteral("/writer.wav");
    std::vector<char> block(static_cast<std::size_t>(bufferBytes));
    wavein::SimulatedDriver::fillSignal(block.data(), 0, block.size());
    char record[16];
    qToLittleEndian<std::uint16_t>(1, record);
    qToLittleEndian<std::uint16_t>(2, record + 2);
    qToLittleEndian<std::uint32_t>(Rate, record + 4);
    qToLittleEndian<std::uint32_t>(Rate * FrameBytes, record + 8);
    qToLittleEndian<std::uint16_t>(FrameBytes, record + 12);
    qToLittleEndian<std::uint16_t>(16, record + 14);

    CRiffFile file;
    file.setFrameSize(FrameBytes);
    auto begin = [&] {
        QFile::remove(path);
        return file.Open(path,
                         CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite,
                         CRiffFile::fourCC("WAVE")) &&
               file.CreateChunk(CRiffFile::fourCC("fmt "), 16) &&
               file.Write(record, sizeof record) == sizeof record && file.Ascend() == 0 &&
               file.CreateChunk(CRiffFile::fourCC("data"), 0);
    };
    std::int64_t inFile = 0;
    // As the engine's figure is, this one is held to a file that holds every byte written.
    auto finish = [&] {
        file.Ascend();
        file.Close();
        const bool whole = QFileInfo(path).size() == WaveHeaderBytes + inFile;
        QFile::remove(path);
        inFile = 0;
        return whole;
    };
    if (!begin()) {
        state.SkipWithError("cannot create the file");
        return;
    }
    for (auto _ : state) {
        if (file.Write(block.data(), bufferBytes) != bufferBytes || !file.updateSizes()) {
            state.SkipWithError("a write failed");
            break;
        }
        inFile += bufferBytes;
        if (inFile >= FileBytes) {
            state.PauseTiming();
            const bool whole = finish();
            const bool begun = whole && begin();
            state.ResumeTiming();
            if (!begun) {
                state.SkipWithError(whole ? "cannot create the file"
                                          : "the file does not hold every byte written");
                break;
            }
        }
    }
    if (file.isOpen() && !finish())
        state.SkipWithError("the file does not hold every byte written");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Plain write(2) of blocks of the buffer size; with generate set, each block is first filled
// with the simulated device's signal, as the engine's blocks are, so the two differ only by
// what the recorder itself does.
void writeBlocks(benchmark::State &state, bool generate)
{
    const auto bufferBytes = std::size_t(state.range(0));
    const QByteArray path = QFile::encodeName(bench::workDir() + QStringLiteral("/raw.bin"));
    std::vector<char> block(bufferBytes);
    wavein::SimulatedDriver::fillSignal(block.data(), 0, block.size());

    auto openFile = [&] {
        ::unlink(path.constData());
        return ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    };
    int fd = openFile();
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    std::int64_t inFile = 0;
    std::uint64_t position = 0;
    for (auto _ : state) {
        if (generate) {
            wavein::SimulatedDriver::fillSignal(block.data(), position, block.size());
            position += block.size();
        }
        bench::writeAll(fd, block.data(), block.size());
        inFile += std::int64_t(bufferBytes);
        if (inFile >= FileBytes) {
            state.PauseTiming();
            ::close(fd);
            fd = openFile();
            inFile = 0;
            state.ResumeTiming();
            if (fd < 0) {
                state.SkipWithError("cannot create the file");
                break;
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    ::unlink(path.constData());
    state.SetBytesProcessed(state.iterations() * std::int64_t(bufferBytes));
}

void rawWrite(benchmark::State &state)
{
    writeBlocks(state, false);
}
void signalWrite(benchmark::State &state)
{
    writeBlocks(state, true);
}

// What the simulated device costs by itself: generating the signal the engine is fed. Not a
// cost of the recorder; shown to read the engine's figure by.
void signalOnly(benchmark::State &state)
{
    std::vector<char> block(std::size_t(state.range(0)));
    std::uint64_t position = 0;
    for (auto _ : state) {
        wavein::SimulatedDriver::fillSignal(block.data(), position, block.size());
        position += block.size();
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The buffer sizes really used: the control's default BufferSize, and the program's, four
// bytes for every sample a second at each of its rates (at 44100 Hz 16-bit stereo, 176400
// bytes are one second).
void bufferSizes(benchmark::internal::Benchmark *b)
{
    for (std::int64_t size : {1024, 32000, 44100, 88200, 176400})
        b->Arg(size);
    b->UseRealTime();
}

BENCHMARK(engineWrite)->Apply(bufferSizes);
BENCHMARK(engineWriteBlocks)->Apply(bufferSizes);
BENCHMARK(writerWrite)->Apply(bufferSizes);
BENCHMARK(rawWrite)->Apply(bufferSizes);
BENCHMARK(signalWrite)->Apply(bufferSizes);
BENCHMARK(signalOnly)->Apply(bufferSizes);

} // namespace

int main(int argc, char **argv)
{
    return bench::benchMain(argc, argv);
}
