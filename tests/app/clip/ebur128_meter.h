#pragma once

#include <QString>

#include <optional>

// ffmpeg's own EBU R128 meter (its ebur128 filter with true peak), run over a file: a second
// opinion on the program's levelling, from a meter that shares no code with libebur128.
struct MeterReading
{
    double integratedLufs = 0;
    double truePeakDbtp = 0;
};

// Empty when ffmpeg is there; else why not, for a test to skip with.
QString ffmpegMissing();
// The summary ffmpeg prints for the file; none, with its output in *log, when it gives none.
std::optional<MeterReading> ffmpegLoudness(const QString &path, QString *log);
