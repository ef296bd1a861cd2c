#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

// Loudness as broadcasters measure it (EBU R128, through libebur128): the integrated loudness
// of a stretch of a call in LUFS, and its true peak in dBTP, both -infinity for silence.
namespace shape {

struct Loudness
{
    double integratedLufs = 0;
    double truePeakDbtp = 0;
};

// Measures frames [first, first + count) of the call at path; count -1 runs to its end. The true
// peak is measured only when asked for, since it costs several times the loudness. None when the
// file cannot be read or measured, with the reason in *error (and on the log), or when
// `cancelled` turns true (asked between blocks).
std::optional<Loudness> measureLoudness(const QString &path, std::int64_t first, std::int64_t count,
                                        bool truePeak, const std::atomic<bool> &cancelled,
                                        QString *error);

} // namespace shape
