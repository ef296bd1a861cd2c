#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// A Broadcast WAVE file read back with readers that share no code with the writer: this
// test's own walk of the RIFF chunks and decoding of the bext chunk, from the field table of
// the Broadcast Wave Format (EBU Tech 3285, version 2), and MediaInfo's.
struct BextRead
{
    // The chunks in the file's order, and whether the RIFF size is the file's.
    QStringList chunks;
    bool riffSizeIsTheFiles = false;
    std::uint32_t bextSize = 0;

    QByteArray description;
    QByteArray originator;
    QByteArray originatorReference;
    QByteArray originationDate;
    QByteArray originationTime;
    std::uint64_t timeReference = 0;
    std::uint16_t version = 0;
    QByteArray umid;
    std::int16_t loudnessValue = 0;
    std::int16_t loudnessRange = 0;
    std::int16_t maxTruePeakLevel = 0;
    std::int16_t maxMomentaryLoudness = 0;
    std::int16_t maxShortTermLoudness = 0;
    QByteArray reserved;
    QByteArray codingHistory;
};

// None, as a test failure, for a file without a whole bext chunk.
std::optional<BextRead> readBext(const QString &path);

// A text field up to its first zero byte.
QByteArray fieldText(const QByteArray &field);

// Empty when the tool is there; else why not, for a test to skip with.
QString toolMissing(const QString &tool, const QString &package);

// MediaInfo's fields of the file (its XML output), the general track's and the audio
// track's in one map, by MediaInfo's own names ("Description", "LoudnessValue", ...).
QMap<QString, QString> mediaInfoFields(const QString &path, QString *log);

// The 16-bit samples sox reads out of the file, interleaved; empty, with sox's words in
// *log, when it reads none.
std::vector<short> soxSamples(const QString &path, QString *log);
