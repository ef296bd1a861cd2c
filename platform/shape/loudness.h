#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace player {
class SoundFile;
}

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

// The same of a file already open, which a caller keeps reading after: the frames it measures
// are the ones it reads, whatever becomes of the file's name meanwhile. `goOn` is asked before
// each block with the frames measured so far, and stops the measuring by answering false (none,
// and no reason).
std::optional<Loudness> measureLoudness(player::SoundFile &file, std::int64_t first,
                                        std::int64_t count, bool truePeak,
                                        const std::function<bool(std::int64_t measured)> &goOn,
                                        QString *error);

} // namespace shape
