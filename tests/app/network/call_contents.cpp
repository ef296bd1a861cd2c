/*
 * Checks a WAV file's header against its real size, then lets libsndfile decode it to collect the
 * distinct sample magnitudes, which studioOfLevel matches to a list of expected levels.
 */
#include "tests/app/network/call_contents.h"

#include <QFile>
#include <QtEndian>

#include <sndfile.h>

#include <cstdlib>
#include <vector>

namespace {

// An 8-bit sample is one step of 256 on the 16-bit scale.
constexpr int EightBitStep = 256;

} // namespace

CallContents readCall(const QString &path)
{
    CallContents contents;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        contents.fault = QStringLiteral("cannot be opened: ") + f.errorString();
        return contents;
    }
    // The data chunk must start at byte 36, so a file with any other chunk before it is refused.
    const QByteArray h = f.read(44);
    if (h.size() != 44 || !h.startsWith("RIFF") || h.mid(8, 8) != "WAVEfmt " ||
        h.mid(36, 4) != "data") {
        contents.fault = QStringLiteral("has no 44-byte header");
        return contents;
    }
    const quint32 data = qFromLittleEndian<quint32>(h.constData() + 40);
    // The RIFF size leaves out its own first 8 bytes. An odd data size is followed by a pad byte:
    // 4001 needs a file of 44 + 4001 + 1 = 4046.
    if (qFromLittleEndian<quint32>(h.constData() + 4) != quint32(f.size() - 8) ||
        44 + data + (data & 1) != quint64(f.size())) {
        contents.fault = QStringLiteral("has sizes (RIFF %1, data %2) that are not the file's %3")
                             .arg(qFromLittleEndian<quint32>(h.constData() + 4))
                             .arg(data)
                             .arg(f.size());
        return contents;
    }
    f.close();
    // libsndfile wants the format field zero before opening for reading.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        // With no handle after a failed open, the null argument asks for that open's error.
        contents.fault =
            QStringLiteral("cannot be read: ") + QString::fromUtf8(sf_strerror(nullptr));
        return contents;
    }
    contents.frames = info.frames;
    std::vector<short> samples(std::size_t(info.channels) * 4096);
    for (;;) {
        const sf_count_t got = sf_readf_short(file, samples.data(), 4096);
        if (got <= 0)
            break;
        // Reads count frames, each holding one sample per channel. Widening to int lets -32768
        // become 32768.
        for (sf_count_t i = 0; i < got * info.channels; ++i)
            contents.levels.insert(std::abs(int(samples[std::size_t(i)])));
    }
    sf_close(file);
    return contents;
}

int studioOfLevel(int level, const std::initializer_list<int> &levels)
{
    int studio = 0;
    // The first match wins, and a difference of exactly 256 misses: with levels {5000, 9000}, 9255
    // gives 1 and 9256 gives -1.
    for (int l : levels) {
        if (std::abs(level - l) < EightBitStep)
            return studio;
        ++studio;
    }
    return -1;
}
