#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A call file that plays for ms milliseconds: 8000 Hz, 16 bits, one channel of silence, with the
// recorder's 44-byte header. False when it cannot be written.
inline bool writeCallWave(const QString &path, int ms)
{
    const quint32 data = quint32(ms) * 16;
    QByteArray bytes;
    const auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char(v >> (8 * i)));
    };
    const auto put16 = [&](quint16 v) {
        bytes.append(char(v));
        bytes.append(char(v >> 8));
    };
    bytes.append("RIFF");
    put32(36 + data);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    bytes.append("data");
    put32(data);
    bytes.append(QByteArray(qsizetype(data), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
