#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A file's 16-bit samples as libsndfile reads them, interleaved: a clip's frames are checked
// against its call's with a reader that shares no code with ours. A file libsndfile cannot read
// or read whole is a test failure, and gives what was read.
struct Sound
{
    int rate = 0;
    int channels = 0;
    std::vector<short> samples;
};
Sound readSound(const QString &path);

// The SHA-256 of a file's bytes, empty when it cannot be read: a call a clip was taken from must
// come out of the save unchanged.
QByteArray digest(const QString &path);
