/*
 * Looks a mode's word up in a fixed table, ignoring case.
 */
#include "app/transport/transport_buttons.h"

#include <array>
#include <utility>

std::optional<TransportMode> parseTransportMode(const QString &word)
{
    static const std::array<std::pair<const char *, TransportMode>, 6> Words{{
        {"REWIND", TransportMode::Rewind},
        {"FORWARD", TransportMode::Forward},
        {"PLAY", TransportMode::Play},
        {"PAUSE", TransportMode::Pause},
        {"STOP", TransportMode::Stop},
        {"RECORD", TransportMode::Record},
    }};
    for (const auto &[text, mode] : Words) {
        // The whole word has to match: "Play" gives Play, while "play " with a trailing blank, or
        // an empty text, ends as none.
        if (word.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return std::nullopt;
}
