// Reading WAVE files for playback: which files open, what is read from any frame, and the
// reader thread that reads ahead of the output.
#include "platform/player/file_reader.h"
#include "platform/player/sound_file.h"

#include "tests/platform/player/wave_files.h"
#include "tests/support/hang_guard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pulse/sample.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using namespace player;
using testwave::ramp;

// One row of the format table: what is written, and what SoundFile should deliver for it. The name
// ends up in the test's name, so it may hold only letters, digits and underscores and must be
// unique.
struct FormatCase
{
    const char *name;
    int format;
    int rate;
    int channels;
    SampleType delivered;
    double resolution; // how near a sample comes back to what was written
};

// How the cases show in test listings.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class SoundFileFormatTest : public ::testing::TestWithParam<FormatCase>
{
protected:
    QTemporaryDir dir;
};

TEST_P(SoundFileFormatTest, OpensAndReadsEveryFrameFromAnyFrame)
{
    const FormatCase &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("f.wav"));
    // One and a half seconds, in whole frames: 12000 at 8000 Hz.
    const std::int64_t frames = c.rate * 3 / 2;
    ASSERT_TRUE(testwave::writeRamp(path, c.format, c.rate, c.channels, frames));

    QString error;
    std::unique_ptr<SoundFile> file = SoundFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), frames);
    EXPECT_EQ(file->sampleRate(), c.rate);
    EXPECT_EQ(file->channels(), c.channels);
    EXPECT_EQ(file->sampleType(), c.delivered);
    // Two bytes a sample for Int16 and four for Float32, so 16-bit stereo has frames of 4 bytes
    // and six float channels have frames of 24.
    EXPECT_EQ(file->bytesPerFrame(), c.channels * (c.delivered == SampleType::Int16 ? 2 : 4));

    // The start, a point inside and five frames before the end. For 12000 frames these are 0, 4000
    // and 11995, and the last leaves a count of 5.
    for (std::int64_t from : {std::int64_t(0), frames / 3, frames - 5}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(file->seek(from));
        const std::int64_t count = std::min<std::int64_t>(1000, frames - from);
        // Room for more than is left, so a read past the end would show.
        std::vector<char> buffer(std::size_t((count + 10) * file->bytesPerFrame()));
        // Near the end ten frames too many are asked for: 15 where 5 are left, and read() must
        // answer 5.
        const std::int64_t asked = from + count == frames ? count + 10 : count;
        ASSERT_EQ(file->read(buffer.data(), asked), count);
        const std::vector<std::int16_t> expected = ramp(from, count, c.channels);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Both delivered types are brought to the scale of -1 to 1 before they are compared
            // with the 16-bit ramp.
            const double got =
                c.delivered == SampleType::Int16
                    ? reinterpret_cast<const std::int16_t *>(buffer.data())[i] / 32768.0
                    : reinterpret_cast<const float *>(buffer.data())[i];
            // A resolution of 0 demands the exact sample back.
            ASSERT_NEAR(got, expected[i] / 32768.0, c.resolution) << "sample " << i;
        }
        if (from + count == frames) {
            EXPECT_EQ(file->read(buffer.data(), 1), 0) << "nothing after the end";
        }
    }
    EXPECT_FALSE(file->seek(frames + 1));
    EXPECT_FALSE(file->seek(-1));
}

// 16-bit files must come back exactly. 8-bit files may be off by one of their own steps, 1/128,
// and the companded ones by more. Wider samples are delivered as floats, where only rounding is
// allowed for.
INSTANTIATE_TEST_SUITE_P(
    Formats, SoundFileFormatTest,
    ::testing::Values(
        FormatCase{"pcm8mono8000", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, SampleType::Int16,
                   1.0 / 128},
        FormatCase{"pcm8stereo11025", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 11025, 2, SampleType::Int16,
                   1.0 / 128},
        FormatCase{"pcm16mono22050", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, SampleType::Int16,
                   0},
        FormatCase{"pcm16stereo44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2,
                   SampleType::Int16, 0},
        FormatCase{"pcm24stereo48000", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2,
                   SampleType::Float32, 1e-6},
        FormatCase{"pcm32mono96000", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 1,
                   SampleType::Float32, 1e-6},
        FormatCase{"floatSixChannels", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 6,
                   SampleType::Float32, 1e-6},
        FormatCase{"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 16000, 4, SampleType::Int16,
                   0},
        FormatCase{"bigEndianRifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 8000, 1,
                   SampleType::Int16, 0},
        FormatCase{"aLaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, SampleType::Int16, 0.03},
        FormatCase{"muLaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, SampleType::Int16, 0.03}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SoundFileTest, AFileWithChunksBeforeItsDataOpensWithItsTrueLength)
{
    // A LIST chunk of odd length, padded, before the data: the sizes walk over it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tagged.wav"));
    QByteArray good = testwave::rawWave({});
    // The length is given because the literal holds zero bytes: 4 of name, 4 of size, 5 of content
    // and 1 of padding. The size field says 5, without the padding, so a walk that forgets to
    // round up lands one byte short of the data chunk.
    QByteArray list("LIST\x05\0\0\0abcde\0", 14);
    // Byte 36 is where the format chunk ends: 12 bytes of RIFF header, then 8 + 16 of format.
    QByteArray bytes = good.left(36) + list + good.mid(36);
    // The RIFF size counts what follows its own first 8 bytes and is stored low byte first, so it
    // has to be written anew after the insertion.
    const std::uint32_t riff = std::uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char(riff >> (8 * i) & 0xff);
    ASSERT_TRUE(testwave::writeBytes(path, bytes));
    QString error;
    std::unique_ptr<SoundFile> file = SoundFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 800);

    // The same with its data cut short plays what it holds, in whole frames.
    ASSERT_TRUE(testwave::writeBytes(path, bytes.left(bytes.size() - 3)));
    file = SoundFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 798);
}

// Data chunks that claim more than the file holds: a copy that stopped, a recording that was
// cut off, a writer that never came back to fill in the size. What is there is played, as
// libsndfile reads it on its own.
TEST(SoundFileTest, ADataChunkThatClaimsMoreThanTheFileHoldsPlaysWhatIsThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.wav"));
    // The header announces `declared` bytes while `held` bytes really follow it; the frames
    // expected come from the second, at 2 bytes each, so 801 bytes make 400.
    struct Case
    {
        const char *what;
        std::uint32_t declared;
        std::uint32_t held;
        std::int64_t frames;
    };
    const Case cases[] = {
        {"a size far past the end", 1000000, 1600, 800},
        {"the size of a stream of unknown length", 0xffffffff, 1600, 800},
        {"a copy that stopped", 1600, 800, 400},
        {"stopped inside a frame", 1600, 801, 400},
        {"nothing held yet", 1600, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testwave::RawWave w;
        w.declaredData = c.declared;
        w.dataBytes = c.held;
        const QByteArray bytes = testwave::rawWave(w);
        ASSERT_TRUE(testwave::writeBytes(path, bytes));
        QString error;
        std::unique_ptr<SoundFile> file = SoundFile::open(path, &error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_EQ(file->frames(), c.frames);

        // Room for ten frames more than there are, so that a read past the end has somewhere to go
        // and its count gives it away.
        std::vector<std::int16_t> got(std::size_t(c.frames) + 10);
        EXPECT_EQ(file->read(got.data(), c.frames + 10), c.frames);
        got.resize(std::size_t(c.frames));
        std::vector<std::int16_t> held(std::size_t(c.frames));
        // The samples start at byte 44, after 36 bytes of headers and the 8 of the data chunk's
        // name and size.
        std::memcpy(held.data(), bytes.constData() + 44, held.size() * 2);
        EXPECT_EQ(got, held);

        // Opens the same file with libsndfile alone as a second opinion. With no frames held,
        // either outcome of that open is accepted, so the comparison is left out.
        SF_INFO info{};
        SNDFILE *plain = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        if (c.frames > 0) {
            ASSERT_TRUE(plain) << sf_strerror(nullptr);
            EXPECT_EQ(info.frames, c.frames) << "libsndfile reads as much";
        }
        if (plain)
            sf_close(plain);
    }
}

// A file whose header sent libsndfile round in circles inside its open, for ever: a 64-channel
// format record, then a LIST chunk of nearly 4 GiB in a file of 140 bytes.
TEST(SoundFileTest, TheHeaderThatHungTheDecoderIsRefusedWithItsReason)
{
    // Set before the open, because the failure looked for here is a call that does not return.
    const HangGuard guard("opening " PLAYER_FIXTURES "/wave-open-hang.wav");
    QString error;
    EXPECT_FALSE(SoundFile::open(QStringLiteral(PLAYER_FIXTURES "/wave-open-hang.wav"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("64 channels"))) << error.toStdString();
}

// Low byte first, as RIFF stores its numbers: 14 becomes 0e 00 00 00.
QByteArray le32(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char(v >> (8 * i) & 0xff));
    return b;
}

QByteArray le16(std::uint16_t v)
{
    return QByteArray(1, char(v & 0xff)) + char(v >> 8);
}

// The good file of the table below with `chunk` put between its format record and its data.
QByteArray withChunkBeforeData(const QByteArray &chunk)
{
    // The RIFF size is left as it was, unlike in the tagged file above; the chunk is what the
    // refusal has to name.
    const QByteArray good = testwave::rawWave({});
    return good.left(36) + chunk + good.mid(36);
}

// A broken file and a piece of the message it must be refused with, so a refusal for some other
// cause does not pass.
struct MalformedHeader
{
    const char *name;
    QByteArray bytes;
    const char *reason; // what the refusal says
};

void PrintTo(const MalformedHeader &c, std::ostream *os)
{
    *os << c.name;
}

// Builds the table from one good mono 16-bit file, spoiling one thing in each row. A row either
// cuts and joins the bytes of that file or changes a field before the bytes are made.
std::vector<MalformedHeader> malformedHeaders()
{
    using testwave::rawWave;
    using W = testwave::RawWave;
    // Takes a default header, lets the caller change it and returns the file's bytes.
    const auto with = [](auto change) {
        W w;
        change(w);
        return rawWave(w);
    };
    const QByteArray good = rawWave({});
    // The RIFF header, then the data chunk, then the 24 bytes of the format chunk that should have
    // come first.
    QByteArray dataFirst = good.left(12) + good.mid(36) + good.mid(12, 24);
    // Says 14 where 16 stood and drops the last two bytes of the record, its bits per sample, so
    // the chunks after it still line up.
    QByteArray shortFormat = good.left(16) + le32(14) + good.mid(20, 14) + good.mid(36);
    QByteArray badAlign = good;
    // Bytes 32 and 33 hold the size of a frame, which is 2 for one 16-bit channel.
    badAlign.replace(32, 2, le16(3));
    // 5000 empty chunks of 8 bytes: each is well formed, and their number is what has to be
    // refused.
    QByteArray manyChunks = withChunkBeforeData(QByteArray("JUNK\0\0\0\0", 8).repeated(5000));
    // An extensible record whose sub-format is no kind of sample this player knows.
    QByteArray extensible = good.left(16) + le32(40) + le16(0xfffe) + good.mid(22, 14) + le16(22) +
                            le16(16) + le32(4) + QByteArray(16, '\x5a') + good.mid(36);
    return {
        {"listLargerThanTheFile",
         withChunkBeforeData(QByteArray("LIST") + le32(0xffffff04) + "INFO"), "\"LIST\" chunk"},
        {"junkRunningPastTheEnd", withChunkBeforeData(QByteArray("JUNK") + le32(5000)),
         "\"JUNK\" chunk"},
        {"aChunkWithoutAName", withChunkBeforeData(QByteArray("\x01\x02\x03\x04") + le32(0)),
         "no chunk name"},
        {"moreChunksThanAWaveFileHas", manyChunks, "chunks"},
        {"dataBeforeTheFormat", dataFirst, "before its format record"},
        {"aShortFormatRecord", shortFormat, "format record of 14 bytes"},
        {"unknownEncoding", with([](W &w) { w.formatTag = 0x7777; }), "0x7777"},
        {"unknownExtensibleSubFormat", extensible, "0xfffe"},
        {"noChannels", with([](W &w) { w.channels = 0; }), "no channels"},
        {"sixtyFourChannels", with([](W &w) {
             w.channels = 64;
             // Ten whole frames of 64 samples, 1280 bytes, so the channel count is the one thing
             // wrong.
             w.dataBytes = w.declaredData = 64 * 2 * 10;
         }),
         "64 channels"},
        {"noRate", with([](W &w) { w.rate = 0; }), "no sample rate"},
        {"rateAboveWhatTheOutputPlays", with([](W &w) { w.rate = PA_RATE_MAX + 1; }),
         "samples a second"},
        {"twelveBitSamplesInOneByte", with([](W &w) { w.bits = 12; }), "12-bit"},
        {"sixteenBitFloats", with([](W &w) {
             // Tag 3 means floating point samples, which makes 16 bits the wrong width.
             w.formatTag = 3;
             w.bits = 16;
         }),
         "16-bit"},
        {"framesOfTheWrongSize", badAlign, "frames of 3 bytes"},
        {"noDataChunk", with([](W &w) { w.withData = false; }), "no data chunk"},
        {"notWave", QByteArray("RIFF\x24\0\0\0AVI LIST", 16) + QByteArray(64, 'x'),
         "not a WAVE file"},
        {"tooShortForAHeader", good.left(10), "not a WAVE file"},
    };
}

class SoundFileMalformedTest : public ::testing::TestWithParam<MalformedHeader>
{
protected:
    QTemporaryDir dir;
};

TEST_P(SoundFileMalformedTest, IsRefusedWithItsReason)
{
    const MalformedHeader &c = GetParam();
    const QString path = dir.filePath(QStringLiteral("bad.wav"));
    ASSERT_TRUE(testwave::writeBytes(path, c.bytes));
    const HangGuard guard(std::string("opening ") + c.name);
    QString error;
    EXPECT_FALSE(SoundFile::open(path, &error));
    // The message has to open with the path, so that it says which file was refused.
    EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Headers, SoundFileMalformedTest, ::testing::ValuesIn(malformedHeaders()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SoundFileTest, ChunksAfterTheDataAreNotReadAtAll)
{
    // A tagger's LIST chunk behind the data, and after it one whose size no file holds: only
    // what lies before the sound and the sound itself are read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tagged.wav"));
    // The first chunk is sound: its 12 bytes are INFO, ISFT and an empty size. The second claims
    // nearly 4 GiB and holds 4 bytes, so a walk that went on past the data would stumble over it.
    const QByteArray bytes = testwave::rawWave({}) + "LIST" + le32(12) + "INFOISFT" + le32(0) +
                             "LIST" + le32(0xffffff04) + "INFO";
    ASSERT_TRUE(testwave::writeBytes(path, bytes));
    const HangGuard guard("opening a file with chunks after its data");
    QString error;
    std::unique_ptr<SoundFile> file = SoundFile::open(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    EXPECT_EQ(file->frames(), 800);
}

TEST(SoundFileTest, FilesAtTheOutputsOwnLimitsOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limits.wav"));
    struct Limit
    {
        std::uint32_t rate;
        std::uint16_t channels;
    };
    // The highest rate and the largest channel count are tried one at a time. The table of
    // malformed headers holds a rate one above this limit, so that edge is checked from both
    // sides.
    for (const Limit &l : {Limit{PA_RATE_MAX, 1}, Limit{8000, PA_CHANNELS_MAX}}) {
        SCOPED_TRACE(testing::Message() << l.rate << " Hz, " << l.channels << " channels");
        testwave::RawWave w;
        w.rate = l.rate;
        w.channels = l.channels;
        // 100 frames of 16-bit samples whatever the channel count: 200 bytes for one channel.
        w.dataBytes = w.declaredData = 2u * l.channels * 100;
        ASSERT_TRUE(testwave::writeBytes(path, testwave::rawWave(w)));
        QString error;
        std::unique_ptr<SoundFile> file = SoundFile::open(path, &error);
        ASSERT_TRUE(file) << error.toStdString();
        EXPECT_EQ(file->sampleRate(), int(l.rate));
        EXPECT_EQ(file->channels(), int(l.channels));
        EXPECT_EQ(file->frames(), 100);
    }
}

TEST(SoundFileTest, AnotherKindOfSoundFileIsNoWaveFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sound.aiff"));
    // The AIFF file is a valid one that libsndfile writes and can read, so the refusal has to come
    // from SoundFile's own check of the header.
    ASSERT_TRUE(testwave::writeRamp(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 8000));
    QString error;
    EXPECT_FALSE(SoundFile::open(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a WAVE file"))) << error.toStdString();
}

class FileReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("r.wav"));
        // Ten seconds of stereo, 4 bytes a frame. The ramp gives samples that follow from their
        // frame number, so a test can work out what any range should hold.
        ASSERT_TRUE(testwave::writeRamp(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, 80000));
        QString error;
        file = SoundFile::open(path, &error);
        ASSERT_TRUE(file) << error.toStdString();
    }

    // Takes everything the reader brings, in bites of the given size, until it has finished.
    static std::vector<std::int16_t> drain(FileReader &reader, std::size_t bite)
    {
        std::vector<std::int16_t> out;
        // The reader counts in frames and the buffer in samples, two to a frame; the same factor
        // turns `got` into samples below.
        std::vector<std::int16_t> buffer(bite * 2);
        // A reader that never finishes makes drain() return what it has after 20 s, so the test
        // fails on the comparison and does not hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!reader.finished() && std::chrono::steady_clock::now() < limit) {
            const std::size_t got = reader.take(buffer.data(), bite);
            out.insert(out.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got * 2));
            // Nothing was ready, so the reader's thread is given a chance to run before the next
            // try.
            if (got == 0)
                std::this_thread::yield();
        }
        return out;
    }

    QTemporaryDir dir;
    QString path;
    // Readers are given a reference to this file, so it has to outlive them; in these tests they
    // are locals and go before the fixture does.
    std::unique_ptr<SoundFile> file;
};

// All four are counted in frames. `to` is the first frame not read, so 79999 to 80000 is a single
// frame and 100 to 100 is none.
struct ReaderCase
{
    std::int64_t from;
    std::int64_t to;
    std::size_t capacity;
    std::size_t bite;
};

void PrintTo(const ReaderCase &c, std::ostream *os)
{
    *os << "frames " << c.from << " to " << c.to << ", ring " << c.capacity << ", bites of "
        << c.bite;
}

class FileReaderRangeTest : public FileReaderTest, public ::testing::WithParamInterface<ReaderCase>
{
};

TEST_P(FileReaderRangeTest, HandsOverItsRangeInOrderWithNothingLostOrRepeated)
{
    const ReaderCase &c = GetParam();
    // Atomic because the reader may call back from its own thread while the test is draining.
    std::atomic<int> arrivals{0};
    FileReader reader(*file, c.from, c.to, c.capacity, [&] { ++arrivals; });
    ASSERT_TRUE(reader.start());
    const std::vector<std::int16_t> got = drain(reader, c.bite);
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(reader.failed());
    // Comparing the whole run shows a frame lost, repeated or out of order, also where the ring
    // wraps round.
    EXPECT_EQ(got, ramp(c.from, c.to - c.from, 2));
    // The reader is stopped before its calls are counted. The count must be above 0 for the empty
    // range too: an output waiting for sound has to hear that none will come.
    reader.stop();
    EXPECT_GT(arrivals.load(), 0) << "the output was never told";
}

// In turn: a ring larger than the file, one that has to be refilled many times, small bites of 7
// that do not divide the ring's 2048, the last frame alone, and an empty range.
INSTANTIATE_TEST_SUITE_P(Ranges, FileReaderRangeTest,
                         ::testing::Values(ReaderCase{0, 80000, 100000, 4096},
                                           ReaderCase{0, 80000, 3000, 1000},
                                           ReaderCase{12345, 54321, 2048, 7},
                                           ReaderCase{79999, 80000, 8000, 100},
                                           ReaderCase{100, 100, 8000, 100}));

TEST_F(FileReaderTest, AReadAheadAskedForMoreThanItsCapHoldsOnlyTheCap)
{
    // An absurd request that still fits its type when multiplied by the 4 bytes of a frame. The
    // empty callback also shows that a reader works with nobody to tell.
    FileReader reader(*file, 0, 80000, std::numeric_limits<std::size_t>::max() / 16, {});
    EXPECT_LE(reader.capacityFrames() * std::size_t(file->bytesPerFrame()),
              FileReader::MaxRingBytes);
    ASSERT_TRUE(reader.start());
    EXPECT_EQ(drain(reader, 4096), ramp(0, 80000, 2));
}

TEST_F(FileReaderTest, StopsWhileWaitingForRoom)
{
    // The ring holds 2048 of 80000 frames and nobody takes any, so the reader fills it and then
    // has to wait.
    FileReader reader(*file, 0, 80000, 2048, {});
    ASSERT_TRUE(reader.start());
    while (reader.available() == 0)
        std::this_thread::yield();
    // Must return although the ring stays full; a wait that only taking frames could end would
    // hang here.
    reader.stop();
    EXPECT_FALSE(reader.readingDone());
}

TEST_F(FileReaderTest, AFileCutShortStopsTheReaderWithAFailure)
{
    // Cut after SetUp() has opened it, so the file still counts 80000 frames while 10000 are left:
    // 44 bytes of header and 4 for each frame.
    ASSERT_TRUE(QFile::resize(path, 44 + 4 * 10000));
    FileReader reader(*file, 0, 80000, 100000, {});
    ASSERT_TRUE(reader.start());
    const std::vector<std::int16_t> got = drain(reader, 4096);
    // A failure also counts as finished, once what was read has been taken; otherwise drain()
    // would wait out its limit.
    EXPECT_TRUE(reader.finished());
    EXPECT_TRUE(reader.failed());
    // The frames before the cut are still handed over, complete and in order.
    EXPECT_EQ(got, ramp(0, 10000, 2));
}

} // namespace
