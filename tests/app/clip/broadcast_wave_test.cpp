// The bext chunk's own encoding: loudness in hundredths with its "not given" value, text cut
// to its field at a whole UTF-8 character, the 64-bit time reference, and a chunk of odd
// length padded inside a RIFF size that counts the pad.
#include "app/clip/broadcast_wave.h"
#include "tests/app/clip/bext_reads.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FieldCase
{
    double value;
    std::int16_t field;
};

class LoudnessField : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(LoudnessField, IsTheFigureInHundredthsOrNotGiven)
{
    EXPECT_EQ(clip::loudnessField(GetParam().value), GetParam().field) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoudnessField,
    ::testing::Values(FieldCase{-23.004, -2300}, FieldCase{-22.995, -2300}, FieldCase{12.04, 1204},
                      FieldCase{0.0, 0}, FieldCase{-1.1, -110}, FieldCase{327.66, 32766},
                      FieldCase{-327.67, -32767},
                      // Out of the field's range, or no figure at all (silence's loudness).
                      FieldCase{327.67, 0x7FFF}, FieldCase{-327.68, 0x7FFF},
                      FieldCase{-HUGE_VAL, 0x7FFF}, FieldCase{HUGE_VAL, 0x7FFF},
                      FieldCase{std::numeric_limits<double>::quiet_NaN(), 0x7FFF}));

struct TextCase
{
    const char *name;
    QString description;
    // What the 256-byte field holds up to its first zero, and how many bytes that is.
    QByteArray held;
};

void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

class BextDescription : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(BextDescription, IsCutToItsFieldAtAWholeCharacter)
{
    clip::BroadcastFacts facts;
    facts.description = GetParam().description;
    const QByteArray body = clip::bextBody(facts);
    ASSERT_EQ(body.size(), 602);
    const QByteArray field = body.left(256);
    EXPECT_EQ(fieldText(field), GetParam().held);
    EXPECT_TRUE(field.mid(GetParam().held.size()).count('\0') == 256 - GetParam().held.size())
        << "bytes behind the text are not zero";
    EXPECT_EQ(QString::fromUtf8(fieldText(field)).toUtf8(), fieldText(field))
        << "the field holds a broken character";
    EXPECT_EQ(fieldText(body.mid(256, 32)), "Ondavox") << "the next field was written over";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BextDescription,
    ::testing::Values(TextCase{"Short", QStringLiteral("Caller clip"), "Caller clip"},
                      TextCase{"Empty", QString(), ""},
                      TextCase{"AsciiTooLong", QString(300, u'a'), QByteArray(256, 'a')},
                      TextCase{"TwoByteCharactersFillingIt", QString(200, u'\u00FC'),
                               QString(128, u'\u00FC').toUtf8()},
                      TextCase{"TwoByteCharacterAcrossTheEnd", u'a' + QString(200, u'\u00FC'),
                               (u'a' + QString(127, u'\u00FC')).toUtf8()},
                      TextCase{"ThreeByteCharacterAcrossTheEnd", QString(90, u'\u20AC'),
                               QString(85, u'\u20AC').toUtf8()}),
    [](const auto &info) { return std::string(info.param.name); });

// A day's frames at 192 kHz and more pass 32 bits: the high word is the chunk's second.
TEST(BextBody, HoldsTheTimeReferenceAsTwoWordsLowFirst)
{
    clip::BroadcastFacts facts;
    facts.timeReference = 0x1'2345'6789ull;
    const QByteArray body = clip::bextBody(facts);
    EXPECT_EQ(qFromLittleEndian<quint32>(body.constData() + 338), 0x2345'6789u);
    EXPECT_EQ(qFromLittleEndian<quint32>(body.constData() + 342), 0x1u);
    EXPECT_EQ(qFromLittleEndian<quint16>(body.constData() + 346), 2u);
    // No call date: the date and time are left empty.
    EXPECT_EQ(body.mid(320, 18), QByteArray(18, '\0'));
}

// A coding history of odd length: the chunk's size is its own, a zero pad follows it, the data
// chunk follows that, and the RIFF size counts the pads of both.
TEST(BroadcastWaveHeader, PadsAChunkOfOddLengthAndCountsThePad)
{
    clip::BroadcastFacts facts;
    facts.codingHistory = "A=PCM,F=8000,W=8,M=mono\r\n";
    ASSERT_EQ(facts.codingHistory.size() % 2, 1);
    const QByteArray bext = clip::bextBody(facts);
    pcmwave::Format format{pcmwave::FormatPcm, 1, 8000, 8000, 1, 8};
    const std::uint32_t dataBytes = 7;
    const QByteArray header = clip::broadcastWaveHeader(format, dataBytes, bext);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header + QByteArray(qsizetype(dataBytes) + 1, '\x80'));
    f.close();
    const std::optional<BextRead> read = readBext(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->chunks, QStringList({"fmt ", "bext", "data"}));
    EXPECT_TRUE(read->riffSizeIsTheFiles);
    EXPECT_EQ(read->bextSize, quint32(bext.size()));
    EXPECT_EQ(read->codingHistory, facts.codingHistory);
    EXPECT_EQ(std::uint64_t(header.size() - 8 + dataBytes + 1),
              clip::broadcastRiffSize(std::uint64_t(bext.size()), dataBytes));
}

} // namespace
