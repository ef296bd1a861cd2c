#pragma once

#include "platform/wave/pcm_wave.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// A clip as a Broadcast WAVE file: the recorder's PCM format chunk, then a "bext" chunk
// (version 2 of the Broadcast Audio Extension, EBU Tech 3285) that tells a playout system what
// the clip is, where it came from and how loud it is, so it need not measure the clip again;
// then the samples. Numbers little-endian, as in every WAVE file.
namespace clip {

// The loudness of what the clip holds (EBU R128): integrated and the highest momentary and
// short-term loudness in LUFS, the loudness range in LU, the highest true peak in dBTP. Silence
// gives -infinity where a figure says nothing.
struct BroadcastLoudness
{
    double integratedLufs = 0;
    double rangeLu = 0;
    double truePeakDbtp = 0;
    double maxMomentaryLufs = 0;
    double maxShortTermLufs = 0;
};

struct BroadcastFacts
{
    // What the clip is; cut to the field's 256 bytes at a whole character.
    QString description;
    // When the sound was first recorded: the call's start. Invalid when it is not known, which
    // leaves the date and time empty.
    QDateTime origination;
    // The clip's first frame, counted in frames from the midnight before origination.
    std::uint64_t timeReference = 0;
    // None when it is not known, which the chunk says with its "not given" value.
    std::optional<BroadcastLoudness> loudness;
    // One line of the coding history, CR LF ended ("A=PCM,F=8000,W=16,M=mono,T=...").
    QByteArray codingHistory;
};

// The fixed part of the chunk's body, before the coding history.
inline constexpr std::size_t BextFixedBytes = 602;
inline constexpr std::uint16_t BextVersion = 2;
// What a loudness field holds when its figure is not given.
inline constexpr std::int16_t LoudnessNotGiven = 0x7FFF;
inline const QString Originator = QStringLiteral("Ondavox");

// A loudness figure as the chunk holds it: hundredths, rounded; LoudnessNotGiven for one that
// is not finite (the loudness of silence) or out of the field's range.
std::int16_t loudnessField(double value);

// The chunk's body: the fixed fields, the coding history and no pad.
QByteArray bextBody(const BroadcastFacts &facts);

// Everything before the first sample of a clip in `format` with dataBytes of samples: RIFF
// header, format chunk, the bext chunk with this body (and its pad byte), the data chunk's
// header. The RIFF size counts the data chunk's pad byte; the pad itself follows the samples.
QByteArray broadcastWaveHeader(const pcmwave::Format &format, std::uint32_t dataBytes,
                               const QByteArray &bext);

// The RIFF size of such a file; a file whose size passes 32 bits cannot be written.
std::uint64_t broadcastRiffSize(std::uint64_t bextBytes, std::uint64_t dataBytes);

} // namespace clip
