/*
 * Picks the length in a call's name, measured audio before clock, and logs a shortfall without
 * letting it change the result.
 */
#include "app/transport/recorded_length.h"

#include "app/calllog/call_audio_length.h"

#include "app/log_categories.h"
#include "app/program_step.h"

#include <algorithm>

quint32 lengthToName(const QString &path, quint32 clockMs, quint32 preRollMs)
{
    const std::optional<quint32> audio = recordedAudioMs(path);
    if (!audio)
        return clockMs;
    const quint64 expected = quint64(clockMs) + preRollMs;
    if (expected > quint64(*audio) + AudioMarginMs) {
        // With a clock of 10000, a pre-roll of 2000 and 11200 of audio, 12000 exceeds 11250 but
        // 10000 does not: only pre-roll is short, by the log 1200 ms of it came.
        if (clockMs <= quint64(*audio) + AudioMarginMs) {
            // The minimum keeps the unsigned difference at 0 where the audio is slightly shorter
            // than the clock.
            qCDebug(lcTransport).nospace()
                << "The call " << path << " begins with " << *audio - std::min(*audio, clockMs)
                << " ms from before Record, less than the " << preRollMs
                << " ms asked: the input had not been open that long";
        } else {
            qCWarning(lcTransport).nospace()
                << "The call " << path << " holds " << *audio << " ms of audio, less than the "
                << clockMs << " ms it was recording: it is named for what it holds";
        }
    }
    return *audio;
}
