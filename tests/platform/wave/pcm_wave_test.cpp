/*
 * Checks the reading and writing of a PCM WAVE header against bytes put together independently of
 * the code under test. A hand-built header supplies the expected format record, the input for a
 * successful read and, with a few bytes replaced, the layouts that must be refused. The size
 * arithmetic is checked separately from a small table.
 */
#include "platform/wave/pcm_wave.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using pcmwave::Format;

// The figures agree with each other: 2 channels of 16 bits make a 4-byte block, and 44100 * 4 =
// 176400 bytes a second.
constexpr Format StudioFormat{1, 2, 44100, 176400, 4, 16};

// The header of a complete file with dataBytes of samples, built from the figures by hand, as
// any WAVE reader would expect it.
QByteArray handMadeHeader(const Format &f, std::uint32_t dataBytes)
{
    QByteArray h;
    // Appends the lowest byte first, as RIFF stores numbers: 1000 in 4 bytes becomes E8 03 00 00.
    auto word = [&h](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            h.append(char((v >> (8 * i)) & 0xFF));
    };
    h.append("RIFF");
    // The 36 counts what follows this field before the samples: 4 bytes of WAVE, 8 + 16 of the
    // format chunk and 8 of the data chunk's header. Odd data adds its pad byte.
    word(36 + dataBytes + (dataBytes & 1), 4);
    h.append("WAVEfmt ");
    word(16, 4);
    word(f.formatTag, 2);
    word(f.channels, 2);
    word(f.samplesPerSec, 4);
    word(f.avgBytesPerSec, 4);
    word(f.blockAlign, 2);
    word(f.bitsPerSample, 2);
    h.append("data");
    word(dataBytes, 4);
    return h;
}

TEST(PcmWave, TheFormatRecordHoldsTheSixFiguresInTheFileOrder)
{
    char record[pcmwave::FormatRecordBytes];
    pcmwave::writeFormatRecord(StudioFormat, record);
    // The record begins at byte 20, after the 12-byte RIFF header and the 8-byte header of the
    // format chunk.
    const QByteArray expected = handMadeHeader(StudioFormat, 0).mid(20, 16);
    EXPECT_EQ(QByteArray(record, sizeof record), expected);
    EXPECT_EQ(pcmwave::readFormatRecord(record), StudioFormat);

    // Figures beyond 16 bits of sign, as a control's inconsistent properties may give them.
    const Format odd{1, 0xFFFF, 0x80000001u, 0xFFFFFFFFu, 0x8000, 12};
    pcmwave::writeFormatRecord(odd, record);
    EXPECT_EQ(pcmwave::readFormatRecord(record), odd);
}

TEST(PcmWave, RiffSizeCountsThePadByteOfOddData)
{
    struct Case
    {
        std::uint64_t data, pad, riff;
    } const cases[] = {{0, 0, 36}, {1, 1, 38}, {400, 0, 436}, {101, 1, 138}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(pcmwave::padBytes(c.data), c.pad);
        EXPECT_EQ(pcmwave::riffSize(c.data), c.riff);
    }
}

TEST(PcmWave, AHeaderOfTheLayoutIsReadWithItsSizesAsTheyStand)
{
    QByteArray h = handMadeHeader(StudioFormat, 1000);
    // readHeader gets a bare pointer and no length, so the array must hold all the header bytes.
    ASSERT_EQ(h.size(), qsizetype(pcmwave::HeaderBytes));
    // Sizes that disagree with each other are returned as they are, for the caller to judge.
    h[4] = 0;
    h[5] = 0;
    pcmwave::Header header;
    ASSERT_TRUE(pcmwave::readHeader(h.constData(), &header));
    EXPECT_EQ(header.format, StudioFormat);
    EXPECT_EQ(header.dataSize, 1000u);
    // Bytes 4 and 5 are the low half of the RIFF size. 36 + 1000 = 0x040C lies wholly in them, so
    // clearing them leaves 0 while the data size stays 1000.
    EXPECT_EQ(header.riffSize, (36u + 1000u) & 0xFFFF0000u);
}

TEST(PcmWave, AnyOtherLayoutIsNotTakenForIt)
{
    struct Case
    {
        const char *what;
        int offset;
        const char *bytes;
        int count;
    } const cases[] = {
        {"not RIFF", 0, "RIFX", 4},
        {"not WAVE", 8, "AVI ", 4},
        {"another chunk first", 12, "LIST", 4},
        {"a longer format record", 16, "\x12", 1},
        {"not PCM", 20, "\x03", 1},
        {"another chunk after the format", 36, "fact", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so that only one departure from the layout is present at a
        // time.
        QByteArray h = handMadeHeader(StudioFormat, 8);
        // Replaces as many bytes as it inserts, which keeps the length and every later offset. The
        // 0x12 at 16, for example, turns the record length from 16 into 18.
        h.replace(c.offset, c.count, QByteArray(c.bytes, c.count));
        pcmwave::Header header;
        EXPECT_FALSE(pcmwave::readHeader(h.constData(), &header));
    }
}

} // namespace
