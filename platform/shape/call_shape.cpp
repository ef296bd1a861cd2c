#include "platform/shape/call_shape.h"

#include "platform/player/sound_file.h"
#include "platform/shape/shape_log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace shape {
namespace {

// Frames read at a time: big enough that the reads cost no more than one plain read of the
// file, small enough that a cancel is heard within a few milliseconds.
constexpr std::int64_t BlockFrames = 1 << 16;

// The lowest and highest mix of a run of frames, folded into lo and hi. Mono and stereo, which
// the recorder writes, get loops the compiler can vectorise.
[[gnu::always_inline]] inline void foldRunBody(const std::int16_t *s, std::int64_t frames,
                                               int channels, int &lo, int &hi)
{
    int l = lo;
    int h = hi;
    if (channels == 1) {
        std::int16_t sl = INT16_MAX;
        std::int16_t sh = INT16_MIN;
        for (std::int64_t i = 0; i < frames; ++i) {
            sl = std::min(sl, s[i]);
            sh = std::max(sh, s[i]);
        }
        l = std::min(l, int(sl));
        h = std::max(h, int(sh));
    } else if (channels == 2) {
        // Each channel halved before the two are added stays within 16 bits, so the loop runs
        // on 16-bit lanes; the mix is a step short of the exact mean at most.
        std::int16_t sl = INT16_MAX;
        std::int16_t sh = INT16_MIN;
        for (std::int64_t i = 0; i < frames; ++i) {
            const std::int16_t m = std::int16_t((s[2 * i] >> 1) + (s[2 * i + 1] >> 1));
            sl = std::min(sl, m);
            sh = std::max(sh, m);
        }
        l = std::min(l, 2 * int(sl));
        h = std::max(h, 2 * int(sh));
    } else {
        for (std::int64_t i = 0; i < frames; ++i) {
            int m = 0;
            for (int c = 0; c < channels; ++c)
                m += s[i * channels + c];
            l = std::min(l, m);
            h = std::max(h, m);
        }
    }
    lo = l;
    hi = h;
}

// The same loops twice as wide where the processor has AVX2. Chosen by hand rather than by
// target_clones: a clone is picked by an ifunc resolver that runs while the program is being
// loaded, before a sanitizer's runtime is up, and ThreadSanitizer's instrumented resolver
// crashes the program there. One test of a flag per run of 65536 frames costs nothing.
[[gnu::target("avx2")]] void foldRunAvx2(const std::int16_t *s, std::int64_t frames, int channels,
                                         int &lo, int &hi)
{
    foldRunBody(s, frames, channels, lo, hi);
}

void foldRunPlain(const std::int16_t *s, std::int64_t frames, int channels, int &lo, int &hi)
{
    foldRunBody(s, frames, channels, lo, hi);
}

void foldRun(const std::int16_t *s, std::int64_t frames, int channels, int &lo, int &hi)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? foldRunAvx2 : foldRunPlain)(s, frames, channels, lo, hi);
}

// Wider and floating-point files arrive as floats; the shape needs no more than 16 bits.
void toInt16(const float *in, std::int16_t *out, std::int64_t samples)
{
    for (std::int64_t i = 0; i < samples; ++i)
        out[i] = std::int16_t(std::lround(std::clamp(in[i], -1.0f, 1.0f) * 32767.0f));
}

} // namespace

std::optional<CallShape> readCallShape(const QString &path, int spans,
                                       const std::atomic<bool> &cancelled, QString *error)
{
    const std::unique_ptr<player::SoundFile> file = player::SoundFile::open(path, error);
    if (!file)
        return std::nullopt;
    const int channels = file->channels();
    const std::int64_t frames = file->frames();
    const bool floats = file->sampleType() == player::SampleType::Float32;

    CallShape shape;
    shape.frames = frames;
    shape.sampleRate = file->sampleRate();
    const int count = int(std::min<std::int64_t>(std::max(spans, 0), frames));
    shape.low.assign(std::size_t(count), 0);
    shape.high.assign(std::size_t(count), 0);
    if (count == 0)
        return shape;

    // Span k holds frames [k * frames / count, (k + 1) * frames / count).
    const auto spanEnd = [&](int k) { return (std::int64_t(k) + 1) * frames / count; };
    std::vector<std::int16_t> samples(std::size_t(BlockFrames * channels));
    std::vector<float> wide(floats ? samples.size() : 0);
    int span = 0;
    std::int64_t end = spanEnd(0);
    int lo = INT_MAX;
    int hi = INT_MIN;
    std::int64_t at = 0;
    while (at < frames) {
        if (cancelled.load(std::memory_order_relaxed))
            return std::nullopt;
        const std::int64_t want = std::min(BlockFrames, frames - at);
        const std::int64_t got =
            floats ? file->read(wide.data(), want) : file->read(samples.data(), want);
        if (got < 0) {
            const QString text = QStringLiteral("%1 could not be read to its end").arg(path);
            qCWarning(lcShape).noquote() << text;
            if (error)
                *error = text;
            return std::nullopt;
        }
        if (got == 0)
            break; // shorter than its header said: the spans not reached stay silent
        if (floats)
            toInt16(wide.data(), samples.data(), got * channels);
        std::int64_t i = 0;
        while (i < got) {
            const std::int64_t run = std::min(got - i, end - (at + i));
            foldRun(samples.data() + i * channels, run, channels, lo, hi);
            i += run;
            if (at + i == end) {
                shape.low[std::size_t(span)] = std::int16_t(lo / channels);
                shape.high[std::size_t(span)] = std::int16_t(hi / channels);
                lo = INT_MAX;
                hi = INT_MIN;
                if (++span == count)
                    break;
                end = spanEnd(span);
            }
        }
        at += got;
    }
    return shape;
}

} // namespace shape
