// A call of an hour at 44100 Hz, 16 bits, two channels (635 MB) drawn along the playback slider:
// from the moment the call is opened to its shape painted on the slider, read through the
// player's reader on a thread of the pool and handed to the GUI thread. Beside it, from the
// same run:
//   readCallShape  the shape's reading alone, on the caller's thread
//   plainRead      libsndfile reading the same file to its end with sf_readf_short, nothing
//                  done with the samples: the reference
// The file is read once before the figures, so all three read it from the page cache.
#include "app/clip/call_facts_loader.h"
#include "app/transport/selection_slider.h"
#include "bench/widget_bench_main.h"
#include "platform/shape/call_shape.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr qint64 Frames = qint64(Rate) * 3600;

QString workFolder()
{
    const QByteArray set = qgetenv("ONDAVOX_BENCH_DIR");
    if (!set.isEmpty())
        return QString::fromLocal8Bit(set);
    static QTemporaryDir dir;
    return dir.path();
}

// The hour's call, written once: a tone whose level rises and falls over minutes, as a call's
// does, so the shape has something to show.
const QString &hourCall()
{
    static const QString path = [] {
        const QString p = workFolder() + QStringLiteral("/hour.wav");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        const quint32 dataBytes = quint32(Frames * Channels * 2);
        char h[44] = {};
        std::memcpy(h, "RIFF", 4);
        qToLittleEndian<quint32>(36 + dataBytes, h + 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        qToLittleEndian<quint32>(16, h + 16);
        qToLittleEndian<quint16>(1, h + 20);
        qToLittleEndian<quint16>(Channels, h + 22);
        qToLittleEndian<quint32>(Rate, h + 24);
        qToLittleEndian<quint32>(Rate * Channels * 2, h + 28);
        qToLittleEndian<quint16>(Channels * 2, h + 32);
        qToLittleEndian<quint16>(16, h + 34);
        std::memcpy(h + 36, "data", 4);
        qToLittleEndian<quint32>(dataBytes, h + 40);
        f.write(h, sizeof h);
        std::vector<qint16> block(std::size_t(Rate) * Channels);
        for (qint64 second = 0; second < 3600; ++second) {
            const int level = int(2000 + 28000 * ((second / 60) % 10) / 10);
            for (int i = 0; i < Rate; ++i) {
                const qint16 v = qint16((i % 100 < 50 ? level : -level) * (i % 7) / 7);
                block[std::size_t(i) * 2] = v;
                block[std::size_t(i) * 2 + 1] = qint16(-v / 2);
            }
            const qint64 bytes = qint64(block.size() * sizeof(qint16));
            if (f.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
                std::abort();
        }
        return p;
    }();
    return path;
}

void warm()
{
    static const bool done = [] {
        QFile f(hourCall());
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        while (!f.read(1 << 20).isEmpty()) {
        }
        return true;
    }();
    (void)done;
}

void plainRead(benchmark::State &state)
{
    warm();
    std::vector<short> buffer(std::size_t(1 << 16) * Channels);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE *file = sf_open(QFile::encodeName(hourCall()).constData(), SFM_READ, &info);
        if (!file) {
            state.SkipWithError(sf_strerror(nullptr));
            return;
        }
        sf_count_t total = 0;
        while (const sf_count_t n = sf_readf_short(file, buffer.data(), 1 << 16))
            total += n;
        sf_close(file);
        if (total != Frames)
            state.SkipWithError("the hour's call was read short");
        benchmark::DoNotOptimize(buffer.data());
    }
}

void readCallShape(benchmark::State &state)
{
    warm();
    const std::atomic<bool> cancelled{false};
    for (auto _ : state) {
        QString error;
        const std::optional<shape::CallShape> s =
            shape::readCallShape(hourCall(), shape::ShapeSpans, cancelled, &error);
        if (!s || s->frames != Frames)
            state.SkipWithError("no shape of the hour's call");
        benchmark::DoNotOptimize(s);
    }
}

// A loader of its own each time, so no shape comes from a cache.
void callShapeDrawn(benchmark::State &state)
{
    warm();
    SelectionSlider slider;
    slider.resize(369, 25);
    slider.setRange(0, int(Frames * 1000 / Rate));
    QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto loader = std::make_unique<CallFactsLoader>();
        QEventLoop wait;
        QObject::connect(loader.get(), &CallFactsLoader::shapeReady, &wait,
                         [&](const QString &, std::shared_ptr<const shape::CallShape> s) {
                             slider.setCallShape(std::move(s));
                             slider.render(&image);
                             wait.quit();
                         });
        loader->load(hourCall());
        wait.exec();
        state.PauseTiming();
        // The loudness read that follows the shape is cancelled as the loader goes.
        loader.reset();
        slider.setCallShape(nullptr);
        state.ResumeTiming();
    }
}

BENCHMARK(plainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readCallShape)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(callShapeDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return bench::widgetBenchMain(argc, argv);
}
