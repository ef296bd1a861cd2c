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

// ffmpeg's figures of the whole file, from the per-frame metadata its meter gives, three
// decimals each: integrated loudness and loudness range as at the last frame, the highest true
// peak of any channel, and the highest momentary and short-term loudness of the frames whose
// window is full (-infinity when there is none).
struct FullMeterReading
{
    double integratedLufs = 0;
    double rangeLu = 0;
    double truePeakDbtp = 0;
    double maxMomentaryLufs = 0;
    double maxShortTermLufs = 0;
};

// Empty when ffmpeg is there; else why not, for a test to skip with.
QString ffmpegMissing();
// The summary ffmpeg prints for the file; none, with its output in *log, when it gives none.
std::optional<MeterReading> ffmpegLoudness(const QString &path, QString *log);
std::optional<FullMeterReading> ffmpegFullLoudness(const QString &path, QString *log);
