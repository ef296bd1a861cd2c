#pragma once

// Call files of the recorder's layout, and what a folder holds, for the tests of the spool and
// of publishing from it.

#include "platform/wave/pcm_wave.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// 44100 Hz 16-bit stereo, the program's format: 176400 bytes a second.
inline const pcmwave::Format CallFormat{pcmwave::FormatPcm, 2, 44100, 176400, 4, 16};

// A call of audioBytes that the test can tell from others by `seed`, whose header says it
// holds claimedBytes (audioBytes when negative: a completed call).
inline QByteArray callBytes(int audioBytes, int seed = 0, int claimedBytes = -1)
{
    QByteArray bytes(qsizetype(pcmwave::HeaderBytes) + audioBytes, Qt::Uninitialized);
    pcmwave::writeHeader(CallFormat, std::uint32_t(claimedBytes < 0 ? audioBytes : claimedBytes),
                         bytes.data());
    for (int i = 0; i < audioBytes; ++i)
        bytes[qsizetype(pcmwave::HeaderBytes) + i] = char((i * 7 + seed) % 251);
    return bytes;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Every name in the folder, hidden ones too, sorted.
inline QStringList folderNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}
