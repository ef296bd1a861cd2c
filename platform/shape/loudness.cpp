/*
 * Feeds a stretch of a sound file block by block into a libebur128 state, then asks that state for
 * the integrated loudness and, if wanted, the true peak. The overload given a path opens the file
 * and passes it to the other overload, with the cancel flag turned into the question asked before
 * each block. Errors of reading or measuring leave through one helper that logs them and fills
 * *error, while a stop returns none and leaves *error alone.
 */
#include "platform/shape/loudness.h"

#include "platform/player/sound_file.h"
#include "platform/shape/shape_log.h"

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

namespace shape {
namespace {

// Sets how often goOn is asked as well: 32768 frames are about 0.7 s of sound at 48 kHz.
constexpr std::int64_t BlockFrames = 1 << 15;

struct StateDeleter
{
    // ebur128_destroy takes the address of the pointer so that it can null it; here that is the
    // parameter's own copy.
    void operator()(ebur128_state *state) const { ebur128_destroy(&state); }
};

const char *ebur128Reason(int code)
{
    switch (code) {
    case EBUR128_ERROR_NOMEM:
        return "out of memory";
    case EBUR128_ERROR_INVALID_MODE:
        return "invalid mode";
    case EBUR128_ERROR_INVALID_CHANNEL_INDEX:
        return "invalid channel index";
    case EBUR128_ERROR_NO_CHANGE:
        return "no change";
    default:
        return "unknown error";
    }
}

} // namespace

std::optional<Loudness> measureLoudness(const QString &path, std::int64_t first, std::int64_t count,
                                        bool truePeak, const std::atomic<bool> &cancelled,
                                        QString *error)
{
    const std::unique_ptr<player::SoundFile> file = player::SoundFile::open(path, error);
    if (!file)
        return std::nullopt;
    return measureLoudness(
        *file, first, count, truePeak,
        [&](std::int64_t) { return !cancelled.load(std::memory_order_relaxed); }, error);
}

std::optional<Loudness> measureLoudness(player::SoundFile &file, std::int64_t first,
                                        std::int64_t count, bool truePeak,
                                        const std::function<bool(std::int64_t measured)> &goOn,
                                        QString *error)
{
    const QString &path = file.path();
    const auto fail = [&](const QString &text) -> std::optional<Loudness> {
        qCWarning(lcShape).noquote() << text;
        if (error)
            *error = text;
        return std::nullopt;
    };
    const int channels = file.channels();
    // A negative count means to the end, and one that reaches too far is cut there: of 1000
    // frames, first 900 and count 200 give end 1000. A first equal to end passes the check below
    // and measures nothing.
    const std::int64_t end = count < 0 ? file.frames() : std::min(file.frames(), first + count);
    if (first < 0 || first > end || !file.seek(first))
        return fail(QStringLiteral("%1 has no frames %2 to %3").arg(path).arg(first).arg(end));

    // ebur128_true_peak refuses a state made without its mode, so the choice has to be made before
    // any frame goes in.
    const int mode = EBUR128_MODE_I | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    std::unique_ptr<ebur128_state, StateDeleter> state(
        ebur128_init(unsigned(channels), unsigned(file.sampleRate()), mode));
    if (!state)
        return fail(QStringLiteral("libebur128 cannot measure %1: %2 channels at %3 Hz")
                        .arg(path)
                        .arg(channels)
                        .arg(file.sampleRate()));

    const bool floats = file.sampleType() == player::SampleType::Float32;
    std::vector<std::int16_t> samples(floats ? 0 : std::size_t(BlockFrames * channels));
    std::vector<float> wide(floats ? std::size_t(BlockFrames * channels) : 0);
    for (std::int64_t at = first; at < end;) {
        if (!goOn(at - first))
            return std::nullopt;
        const std::int64_t want = std::min(BlockFrames, end - at);
        const std::int64_t got =
            floats ? file.read(wide.data(), want) : file.read(samples.data(), want);
        if (got < 0)
            return fail(QStringLiteral("%1 could not be read to its end").arg(path));
        // A file that ends before its stated length is no failure here: what was read so far is
        // measured.
        if (got == 0)
            break;
        const int added = floats
                              ? ebur128_add_frames_float(state.get(), wide.data(), size_t(got))
                              : ebur128_add_frames_short(state.get(), samples.data(), size_t(got));
        if (added != EBUR128_SUCCESS)
            return fail(QStringLiteral("libebur128 cannot measure %1: %2")
                            .arg(path, QString::fromLatin1(ebur128Reason(added))));
        at += got;
    }

    Loudness result;
    if (const int got = ebur128_loudness_global(state.get(), &result.integratedLufs);
        got != EBUR128_SUCCESS)
        return fail(QStringLiteral("libebur128 gives no loudness of %1: %2")
                        .arg(path, QString::fromLatin1(ebur128Reason(got))));
    // A peak not asked for reads as -infinity, since the default of 0 would mean full scale.
    result.truePeakDbtp = -HUGE_VAL;
    if (truePeak) {
        double peak = 0;
        for (int c = 0; c < channels; ++c) {
            double channelPeak = 0;
            if (const int got = ebur128_true_peak(state.get(), unsigned(c), &channelPeak);
                got != EBUR128_SUCCESS)
                return fail(QStringLiteral("libebur128 gives no true peak of %1: %2")
                                .arg(path, QString::fromLatin1(ebur128Reason(got))));
            peak = std::max(peak, channelPeak);
        }
        // The peak is linear with 1.0 as full scale, so 0.5 gives about -6.02 dBTP. Zero is set
        // apart to keep it out of log10.
        result.truePeakDbtp = peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    }
    return result;
}

} // namespace shape
