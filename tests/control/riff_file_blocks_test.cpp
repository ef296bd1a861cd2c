// The writer fed blocks of the sizes the engine hands it, its sizes brought up to date after
// each block as the engine does: after every block and once completed, the file is exactly the
// WAVE file built here byte by byte, and libsndfile reads as many frames as its sizes say; a
// completed file's data ends on a whole frame.
#include "control/riff_file.h"

#include "tests/control/wave_file_check.h"
#include "tests/support/sound_server.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned CreateFlags =
    CRiffFile::modeCreate | CRiffFile::shareExclusive | CRiffFile::modeWrite;
const std::uint32_t Wave = CRiffFile::fourCC("WAVE");

QByteArray le32(std::uint32_t value)
{
    char word[4];
    qToLittleEndian<std::uint32_t>(value, word);
    return QByteArray(word, sizeof word);
}

struct Case
{
    const char *what;
    std::uint16_t frameBytes;
    std::vector<int> blocks;
    int listBytes = 0; // a chunk of this many bytes between the format and the data, when > 0
};

// What the file is to hold: the header, the optional chunk, the data chunk's header with
// `dataSize`, the samples, and the pad byte an odd chunk gets once completed. Until then the
// RIFF size counts `dataSize` bytes of samples; completed, it counts them all and the pad.
QByteArray image(const Case &c, const QByteArray &samples, std::uint32_t dataSize, bool completed)
{
    QByteArray body = "WAVEfmt " + le32(16) + pcmFormatRecord(c.frameBytes);
    if (c.listBytes > 0)
        body += "LIST" + le32(std::uint32_t(c.listBytes)) + signalBytes(7, c.listBytes);
    body += "data" + le32(dataSize);
    const QByteArray pad = completed && samples.size() % 2 != 0 ? QByteArray(1, '\0') : "";
    const qsizetype counted = completed ? samples.size() + pad.size() : qsizetype(dataSize);
    return "RIFF" + le32(std::uint32_t(body.size() + counted)) + body + samples + pad;
}

void startWave(CRiffFile &w, const QString &name, const Case &c)
{
    w.setFrameSize(c.frameBytes);
    ASSERT_TRUE(w.Open(name, CreateFlags, Wave));
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("fmt "), 16));
    ASSERT_EQ(w.Write(pcmFormatRecord(c.frameBytes).constData(), 16), 16);
    w.Ascend();
    if (c.listBytes > 0) {
        ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("LIST"), 0));
        ASSERT_EQ(w.Write(signalBytes(7, c.listBytes).constData(), c.listBytes), c.listBytes);
        w.Ascend();
    }
    ASSERT_TRUE(w.CreateChunk(CRiffFile::fourCC("data"), 0));
}

TEST(RiffFileBlocks, EveryBlockSizeLeavesTheBytesOfTheWaveFile)
{
    const Case cases[] = {
        {"seconds at 44100 Hz 16-bit stereo", 4, {176400, 176400, 176400}},
        {"the program's buffers at 8000 Hz 8-bit mono", 1, {32000, 32000}},
        {"quarter seconds of varying length", 4, {44100, 44104, 44096, 43980, 220}},
        {"just below, at and above the writer's buffer", 2, {8190, 8192, 8194, 8192, 2}},
        {"odd sizes", 1, {1, 8191, 8193, 4097, 3}},
        {"the control's default buffers", 2, std::vector<int>(20, 1024)},
        {"blocks that end inside a frame", 4, {1026, 8190, 176400, 2, 8193}},
        {"a header that reaches past the first page", 2, {1000, 9000, 10}, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("call.wav"));
        QByteArray samples;
        {
            CRiffFile w;
            startWave(w, name, c);
            for (int n : c.blocks) {
                const QByteArray block = signalBytes(std::uint64_t(samples.size()), std::size_t(n));
                ASSERT_EQ(w.Write(block.constData(), n), n);
                ASSERT_TRUE(w.updateSizes());
                samples += block;
                const auto whole = std::uint32_t(samples.size() / c.frameBytes * c.frameBytes);
                ASSERT_TRUE(fileBytes(name) == image(c, samples, whole, false))
                    << "after " << samples.size() << " bytes";
                const SoundFile v = readSoundFile(name);
                ASSERT_TRUE(v.opened) << v.error.toStdString();
                EXPECT_EQ(v.frames, whole / c.frameBytes);
            }
            EXPECT_EQ(w.Ascend(), 0);
            w.Close();
        }
        // Completed, the data ends on the last whole frame: the bytes of one cut short go.
        const qsizetype whole = samples.size() / c.frameBytes * c.frameBytes;
        EXPECT_TRUE(fileBytes(name) == image(c, samples.left(whole), std::uint32_t(whole), true));
        const SoundFile v = readSoundFile(name);
        ASSERT_TRUE(v.opened) << v.error.toStdString();
        EXPECT_EQ(v.frames, samples.size() / c.frameBytes);
    }
}

// A block as large as the writer's buffer is not held back in it: the file has it, behind
// what was buffered before it, as soon as the write returns.
TEST(RiffFileBlocks, ABlockAsLargeAsTheBufferIsInTheFileOnceWritten)
{
    struct Order
    {
        int buffered;
        int block;
    };
    const Order orders[] = {{0, 8192}, {0, 8193}, {100, 8192}, {5, 176400}, {8191, 8192}};
    for (const Order &o : orders) {
        SCOPED_TRACE(testing::Message() << o.buffered << " bytes buffered, then " << o.block);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("call.wav"));
        const Case c{"", 1, {}};
        CRiffFile w;
        startWave(w, name, c);
        const QByteArray samples = signalBytes(0, std::size_t(o.buffered + o.block));
        ASSERT_EQ(w.Write(samples.constData(), o.buffered), o.buffered);
        ASSERT_EQ(w.Write(samples.constData() + o.buffered, o.block), o.block);
        const QByteArray b = fileBytes(name);
        ASSERT_EQ(b.size(), 44 + samples.size());
        EXPECT_TRUE(b.mid(44) == samples);
        w.Ascend();
        w.Close();
    }
}

} // namespace
