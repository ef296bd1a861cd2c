/*
 * Reads a sound file through libsndfile into interleaved shorts, and hashes a file's bytes;
 * trouble with the sound file is also recorded as a test failure.
 */
#include "tests/app/clip/file_reads.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>
#include <sndfile.h>

Sound readSound(const QString &path)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "libsndfile cannot read " << path.toStdString() << ": "
                      << sf_strerror(nullptr);
        return {};
    }
    Sound s{info.samplerate, info.channels,
            std::vector<short>(std::size_t(info.frames * info.channels))};
    const sf_count_t read = sf_readf_short(f, s.samples.data(), info.frames);
    EXPECT_EQ(read, info.frames) << path.toStdString();
    // A short read keeps just what arrived: 100 frames of 2 channels leave 200 samples, and a
    // negative count leaves none.
    s.samples.resize(std::size_t(std::max<sf_count_t>(read, 0) * info.channels));
    sf_close(f);
    return s;
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
