#pragma once

#include <QString>

#include <array>
#include <cstdint>

// What each of the four hardware triggers does: entry n - 1 holds the action of trigger n.
// Any number may stand in an entry; only the six below mean something, so a trigger with
// another number does nothing.
using TriggerTable = std::array<std::int16_t, 4>;

enum TriggerAction : std::int16_t {
    TriggerInactive = 0,
    TriggerStartRecord = 1,
    TriggerStartPlay = 2,
    TriggerPausePlay = 3,
    TriggerStopAll = 4,
    // Marks the start of the good part of the call being recorded, then its end.
    TriggerMark = 5,
};

// The texts the Options dialog shows for the actions, by action number.
inline const std::array<QString, 6> TriggerActionTexts = {
    QStringLiteral("[INACTIVE]"), QStringLiteral("Start Record"), QStringLiteral("Start Play"),
    QStringLiteral("Pause Play"), QStringLiteral("Stop All"),     QStringLiteral("Mark")};

// "Set defaults" in the Options dialog: trigger n does action n.
constexpr TriggerTable DefaultTriggerAssignments = {TriggerStartRecord, TriggerStartPlay,
                                                    TriggerPausePlay, TriggerStopAll};
