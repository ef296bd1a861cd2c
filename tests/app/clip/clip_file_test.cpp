// A clip written as a call of its own: its name, its chunks, its frames as the call's (exactly,
// as recorded), its loudness levelled as libebur128 and ffmpeg's own meter measure it, a failed
// or stopped save that leaves nothing behind, and how far a save is told as it goes.
#include "app/clip/clip_file.h"
#include "tests/app/clip/ebur128_meter.h"
#include "tests/app/clip/file_reads.h"
#include "tests/platform/player/wave_files.h"
#include "tests/support/small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

// Synthesises calls, saves parts of them as clips, and compares the results with values worked out
// here. The fixture gives a test its own temporary folder: writeCall puts a WAV there, request
// describes a selection of it under a fixed stamp, and clip::writeClip makes the clip beside the
// call. The tests then check three things: the outcome returned, the folder's listing and the clip
// read back from disk. Tests that expect nothing to be left list the folder before the save and
// again after it. Tables of cases drive the frame arithmetic, formats, levelling, progress and
// stopping.
constexpr double Pi = 3.14159265358979323846;
// Fixed so that names can be predicted: 21 December 2026, 10:05:09 becomes the stamp 261221100509.
const QDateTime SavedAt{QDate(2026, 12, 21), QTime(10, 5, 9)};

// GoogleTest builds a new fixture for each test, so no files carry over from one test to the next.
class ClipFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    QString folder() const { return dir.filePath(QStringLiteral("Calls")); }
    QString callPath() const
    {
        // The 10000 in the name is not the length of what the tests write, which runs from 3 to 12
        // seconds. Expected spans therefore follow the frames in the file, not the name.
        return folder() + QStringLiteral("/Caller» 961231235959 µ10000.wav");
    }
    // Hidden and system files are listed too, so a part-written file left behind shows up. The
    // order is by name, which lets two listings be compared directly.
    QStringList everything() const
    {
        return QDir(folder()).entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Writes the call: `generate(frame, channel)` in -1..1 for seconds of it.
    void writeCall(int format, int rate, int channels, double seconds,
                   const std::function<double(int, int)> &generate)
    {
        // Samples are interleaved: the channel loop is the inner one, so frame i, channel c lands
        // at i * channels + c. Generators that draw random numbers are called in that same order.
        std::vector<double> samples;
        const int frames = int(std::lround(seconds * rate));
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(generate(i, c));
        // Callers pass only the sample subtype, such as SF_FORMAT_PCM_16; the WAV container is
        // added here. A second call in the same test writes to the same path.
        ASSERT_TRUE(
            testwave::writeSamples(callPath(), SF_FORMAT_WAV | format, rate, channels, samples));
    }
    // Description and stamp are the same for each request, so two saves of equal length ask for
    // the same name. Tests that need another folder change the returned request.
    clip::ClipRequest request(qint32 startMs, qint32 endMs, bool level)
    {
        clip::ClipRequest r;
        r.folder = folder();
        r.callPath = callPath();
        r.startMs = startMs;
        r.endMs = endMs;
        r.description = QStringLiteral("Caller");
        r.savedAt = SavedAt;
        r.level = level;
        return r;
    }
    // Deletes the folder and what is in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST(ClipName, IsTheCallsDescriptionWithClipAndItsOwnStampAndLength)
{
    EXPECT_EQ(clip::clipName(QStringLiteral("Caller One"), SavedAt, 2000),
              QStringLiteral("Caller One clip» 261221100509 µ2000.wav"));
    // With no description the name starts at "clip", without a leading space.
    EXPECT_EQ(clip::clipName(QStringLiteral(""), SavedAt, 5),
              QStringLiteral("clip» 261221100509 µ5.wav"));
}

// A selection in milliseconds with the call's rate and length, then the first frame and the frame
// count expected from them.
struct SpanCase
{
    qint32 startMs;
    qint32 endMs;
    int rate;
    qint64 callFrames;
    qint64 first;
    qint64 count;
};

class ClipFrames : public ::testing::TestWithParam<SpanCase>
{
};

TEST_P(ClipFrames, RunFromTheFrameAtTheStartToTheFrameAtTheEnd)
{
    const SpanCase &c = GetParam();
    // Both ends are turned into frames separately, rounded down and held to the call's length; the
    // count is their difference. For 1 to 2 ms at 11025 Hz, 11.025 and 22.05 become 11 and 22, so
    // 11 frames.
    const clip::FrameSpan span = clip::framesOf(c.startMs, c.endMs, c.rate, c.callFrames);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.count, c.count);
}

// The third case ends past the call: 12000 ms would be frame 96000, is held to 80000, and leaves
// 8000 frames from 72000. The fourth starts past the end, so first is the call's length and the
// count 0. The last has its end before its start and gives 0, not a negative count.
INSTANTIATE_TEST_SUITE_P(Cases, ClipFrames,
                         ::testing::Values(SpanCase{1000, 3000, 44100, 441000, 44100, 88200},
                                           SpanCase{1, 2, 11025, 110250, 11, 11},
                                           SpanCase{9000, 12000, 8000, 80000, 72000, 8000},
                                           SpanCase{12000, 13000, 8000, 80000, 80000, 0},
                                           SpanCase{3000, 1000, 8000, 80000, 24000, 0}));

// The bit depth is given beside libsndfile's format code because the header checks compute frame
// and data sizes from it.
struct FormatCase
{
    const char *name;
    int format;
    int rate;
    int channels;
    int bits;
};

// GoogleTest finds this by overload and prints the case's name in its messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const FormatCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClipAsRecorded : public ClipFileTest, public ::testing::WithParamInterface<FormatCase>
{
};

// As recorded, every frame of the selection is the call's, bit for bit, in the call's format
// chunk; the call is not touched.
TEST_P(ClipAsRecorded, HoldsExactlyTheSelectionsFramesOfTheCall)
{
    const FormatCase &c = GetParam();
    // The fixed seed gives the same noise on each run. Noise, unlike a steady tone, makes a
    // selection shifted by a frame or with swapped channels compare unequal.
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> any(-0.9, 0.9);
    writeCall(c.format, c.rate, c.channels, 5, [&](int, int) { return any(noise); });
    const QByteArray before = digest(callPath());

    // An odd number of 8-bit mono frames needs the pad byte.
    const clip::ClipOutcome saved = clip::writeClip(request(1234, 3567, false));
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    // Each end is rounded down before subtracting, as framesOf does. At 44100 Hz, 1234 ms gives
    // 54419 and 3567 ms gives 157304, so 102885 frames; converting the 2333 ms difference directly
    // would give 102885.3 and can differ at other rates.
    const qint64 first = qint64(1234) * c.rate / 1000;
    const qint64 count = qint64(3567) * c.rate / 1000 - first;
    EXPECT_EQ(saved.frames, count);
    // Exactly 1.0, with no tolerance: an unlevelled save applies no gain.
    EXPECT_EQ(saved.gain, 1.0);
    // The length in the name comes from the frames saved, rounded to the nearest millisecond:
    // 102885 frames at 44100 Hz are 2332.99 ms, so 2333.
    const quint32 lengthMs = quint32(std::llround(count * 1000.0 / c.rate));
    EXPECT_EQ(saved.name, clip::clipName(QStringLiteral("Caller"), SavedAt, lengthMs));
    QStringList expected{QFileInfo(callPath()).fileName(), saved.name};
    // everything() is ordered by name, so the expected list has to be as well.
    expected.sort();
    EXPECT_EQ(everything(), expected);
    EXPECT_EQ(digest(callPath()), before) << "the call was changed";

    const QString clipPath = folder() + u'/' + saved.name;
    const Sound call = readSound(callPath());
    const Sound clipped = readSound(clipPath);
    EXPECT_EQ(clipped.rate, c.rate);
    EXPECT_EQ(clipped.channels, c.channels);
    // Offsets into the interleaved samples are frames times channels; without the factor a stereo
    // selection would start at half its proper place.
    const std::vector<short> selection(call.samples.begin() + first * c.channels,
                                       call.samples.begin() + (first + count) * c.channels);
    EXPECT_TRUE(clipped.samples == selection) << "the clip's frames are not the selection's";

    // The recorder's format chunk, then the bext chunk, then the samples, sizes and all.
    QFile f(clipPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(4096);
    // WAV header numbers are little-endian, so they are converted explicitly and not read in the
    // host's byte order.
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    // Bytes in one frame across all channels: 4 for 16-bit stereo, 1 for 8-bit mono.
    const quint32 frameBytes = quint32(c.channels * c.bits / 8);
    const quint32 data = quint32(count) * frameBytes;
    // The format chunk's 16-byte body ends at offset 36, so the bext chunk's name must stand
    // there, with its size at 40 and its body from 44.
    EXPECT_TRUE(h.startsWith("RIFF") && h.mid(8, 8) == "WAVEfmt " && h.mid(36, 4) == "bext");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), c.channels);
    EXPECT_EQ(u32(24), quint32(c.rate));
    EXPECT_EQ(u32(28), quint32(c.rate) * frameBytes);
    EXPECT_EQ(u16(32), frameBytes);
    EXPECT_EQ(u16(34), c.bits);
    const quint32 bext = u32(40);
    // RIFF chunks start on even offsets, so a body of odd size is followed by a pad byte that its
    // own size field leaves out.
    const qsizetype dataChunk = 44 + bext + (bext & 1);
    EXPECT_EQ(h.mid(dataChunk, 4), "data");
    EXPECT_EQ(u32(dataChunk + 4), data);
    // The RIFF size leaves out the first 8 bytes of the file. The data chunk's own 8-byte header
    // cancels that out, so the sum is dataChunk plus the data and its pad, 8 less than the file
    // size checked next.
    EXPECT_EQ(u32(4), dataChunk + data + (data & 1));
    EXPECT_EQ(f.size(), dataChunk + 8 + data + (data & 1));

    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(clipPath).constData(), &info), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once. Under a mask
    // of 022 the clip must have mode 0640, under 077 mode 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0640 & ~mask);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipAsRecorded,
                         ::testing::Values(FormatCase{"Stereo16", SF_FORMAT_PCM_16, 44100, 2, 16},
                                           FormatCase{"Mono16", SF_FORMAT_PCM_16, 22050, 1, 16},
                                           FormatCase{"Mono8", SF_FORMAT_PCM_U8, 11025, 1, 8},
                                           FormatCase{"Stereo8", SF_FORMAT_PCM_U8, 8000, 2, 8}),
                         [](const auto &info) { return std::string(info.param.name); });

struct LevelCase
{
    const char *name;
    int format;
    int rate;
    int channels;
    // A tone's peak, and clicks' peak (none at 0), in -1..1.
    double tone;
    // Clicks are single frames, one a second, that raise the peak while adding little to the
    // loudness.
    double clicks;
    // Whether the peak is what stops the gain.
    bool peakLimited;
};

void PrintTo(const LevelCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClipLevelled : public ClipFileTest, public ::testing::WithParamInterface<LevelCase>
{
};

// Levelled, the clip reads -23 LUFS on both meters unless its peaks forbid it, and its true
// peak never passes -1 dBTP.
TEST_P(ClipLevelled, ReadsTheTargetLoudnessWithItsTruePeakUnderTheCeiling)
{
    const LevelCase &c = GetParam();
    writeCall(c.format, c.rate, c.channels, 12, [&](int i, int) {
        // The selection from 1 to 11 seconds holds ten of these clicks, one at frame 100 of each
        // second.
        if (c.clicks > 0 && i % c.rate == 100)
            return c.clicks;
        return c.tone * std::sin(2 * Pi * 997 * i / c.rate);
    });
    const clip::ClipOutcome saved = clip::writeClip(request(1000, 11000, true));
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    ASSERT_TRUE(saved.measured);
    const QString clipPath = folder() + u'/' + saved.name;

    const std::atomic<bool> never{false};
    QString error;
    // Measured from the saved file, so the rounding to 8 or 16 bits is part of what is judged.
    const std::optional<shape::Loudness> after =
        shape::measureLoudness(clipPath, 0, -1, true, never, &error);
    ASSERT_TRUE(after) << error.toStdString();
    EXPECT_LE(after->truePeakDbtp, -1.0);
    if (c.peakLimited) {
        EXPECT_LT(after->integratedLufs, -23.5);
        // The gain stops 0.1 dB short of the ceiling. A click of 0.95 is already about -0.4 dB, so
        // these clips are turned down even though their quiet tone would need turning up to reach
        // -23.
        EXPECT_NEAR(after->truePeakDbtp, -1.1, 0.05);
    } else {
        // 8 bits round the levelled samples coarsely enough to move the loudness a little.
        EXPECT_NEAR(after->integratedLufs, -23.0, 0.2);
    }

    // Comes after the libebur128 checks so that they have run even where ffmpeg cannot be used;
    // the skip ends the test here.
    if (const QString missing = ffmpegMissing(); !missing.isEmpty())
        GTEST_SKIP() << "no check with ffmpeg's meter: " << missing.toStdString();
    QString log;
    const std::optional<MeterReading> meter = ffmpegLoudness(clipPath, &log);
    ASSERT_TRUE(meter) << log.toStdString();
    std::cout << c.name << ": ffmpeg reads " << meter->integratedLufs << " LUFS, true peak "
              << meter->truePeakDbtp << " dBTP; libebur128 " << after->integratedLufs << " LUFS, "
              << after->truePeakDbtp << " dBTP\n";
    EXPECT_LE(meter->truePeakDbtp, -1.0);
    if (c.peakLimited)
        EXPECT_LT(meter->integratedLufs, -23.5);
    else
        EXPECT_NEAR(meter->integratedLufs, -23.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipLevelled,
    ::testing::Values(LevelCase{"QuietStereo16", SF_FORMAT_PCM_16, 44100, 2, 0.02, 0, false},
                      LevelCase{"LoudMono16", SF_FORMAT_PCM_16, 8000, 1, 0.7, 0, false},
                      LevelCase{"QuietMono8", SF_FORMAT_PCM_U8, 11025, 1, 0.05, 0, false},
                      LevelCase{"ClicksStereo16", SF_FORMAT_PCM_16, 44100, 2, 0.005, 0.95, true},
                      LevelCase{"ClicksMono8", SF_FORMAT_PCM_U8, 22050, 1, 0.02, 0.95, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClipFileTest, ANameTakenGivesTheClipOneMillisecondMore)
{
    writeCall(SF_FORMAT_PCM_16, 8000, 1, 3, [](int i, int) { return (i % 50) / 100.0; });
    const clip::ClipOutcome first = clip::writeClip(request(0, 1000, false));
    const clip::ClipOutcome second = clip::writeClip(request(0, 1000, false));
    ASSERT_TRUE(first.error.isEmpty() && second.error.isEmpty());
    EXPECT_EQ(first.name, clip::clipName(QStringLiteral("Caller"), SavedAt, 1000));
    // The first clip still holds the name for 1000 ms and the stamp is the same, so the second is
    // named for 1001 ms. Only the name differs; the samples compared below are equal.
    EXPECT_EQ(second.name, clip::clipName(QStringLiteral("Caller"), SavedAt, 1001));
    EXPECT_EQ(readSound(folder() + u'/' + second.name).samples,
              readSound(folder() + u'/' + first.name).samples);
}

// Nothing is left in the folder, not even the hidden file the clip was being written to.
TEST_F(ClipFileTest, ASaveThatFailsLeavesNothing)
{
    // 24-bit PCM is a valid WAV but not a depth that clips are made from.
    writeCall(SF_FORMAT_PCM_24, 8000, 1, 3, [](int i, int) { return (i % 50) / 100.0; });
    const QStringList before = everything();
    const clip::ClipOutcome refused = clip::writeClip(request(0, 1000, false));
    EXPECT_TRUE(refused.name.isEmpty());
    EXPECT_EQ(refused.error, QStringLiteral("only calls of 8-bit or 16-bit PCM can be clipped"));
    EXPECT_EQ(everything(), before);

    // Replaces the 24-bit call at the same path, so the listing in before still holds for the
    // saves below.
    writeCall(SF_FORMAT_PCM_16, 8000, 1, 3, [](int i, int) { return (i % 50) / 100.0; });
    // The call is 3 seconds long, so both ends are held to frame 24000 and no frames are left.
    const clip::ClipOutcome empty = clip::writeClip(request(4000, 5000, false));
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_EQ(empty.error, QStringLiteral("the selection holds no sound"));
    EXPECT_EQ(everything(), before);

    clip::ClipRequest nowhere = request(0, 1000, false);
    // Only the destination is missing; the call can still be read, so the error has to come from
    // making the file.
    nowhere.folder = dir.filePath(QStringLiteral("gone"));
    const clip::ClipOutcome unwritable = clip::writeClip(nowhere);
    EXPECT_TRUE(unwritable.name.isEmpty());
    EXPECT_TRUE(unwritable.error.startsWith(QStringLiteral("no file can be made")))
        << unwritable.error.toStdString();
    EXPECT_EQ(everything(), before);
}

// A disk that fills up while the clip is written: the part written goes again, and nothing is
// listed.
TEST_F(ClipFileTest, ADiskThatFillsUpLeavesNothing)
{
    // The 5 seconds selected need 220500 frames of 4 bytes, 882000 bytes, far more than the 65536
    // of the small disk.
    writeCall(SF_FORMAT_PCM_16, 44100, 2, 6, [](int i, int c) { return ((i + c) % 90) / 100.0; });
    // The call stays where it is; the calls folder becomes a disk of 64 KiB.
    const QString small = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    SmallFilesystem disk(small, 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal().toStdString();
    clip::ClipRequest r = request(0, 5000, false);
    r.folder = small;
    const clip::ClipOutcome full = clip::writeClip(r);
    EXPECT_TRUE(full.name.isEmpty());
    // This wording, unlike "no file can be made", shows that the file was created and the failure
    // came while filling it.
    EXPECT_TRUE(full.error.startsWith(QStringLiteral("writing failed")))
        << full.error.toStdString();
    EXPECT_EQ(
        QDir(small).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

struct ProgressCase
{
    const char *name;
    bool level;
    // The passes over the selection: measured and written, or written only.
    int passes;
};

class ClipProgress : public ClipFileTest, public ::testing::WithParamInterface<ProgressCase>
{
};

// Told before every block of every pass and once more when the clip is whole, just before it
// is named: from nothing to all of it, never back.
TEST_P(ClipProgress, IsToldFromNothingToAllOfItBeforeTheClipIsNamed)
{
    writeCall(SF_FORMAT_PCM_16, 44100, 2, 6, [](int i, int c) { return ((i + c) % 90) / 100.0; });
    std::vector<qint64> told;
    qint64 totalTold = 0;
    QStringList atTheEnd;
    const clip::ClipOutcome saved =
        clip::writeClip(request(0, 5000, GetParam().level), [&](qint64 done, qint64 total) {
            told.push_back(done);
            totalTold = total;
            // The folder is listed inside the last report, while writeClip is still waiting for
            // the answer; a listing after it returns could not show the order.
            if (done == total)
                atTheEnd = everything();
            return true;
        });
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    EXPECT_FALSE(saved.cancelled);
    // The total counts frames over all passes: 220500 for the clip as recorded, 441000 when it is
    // levelled.
    EXPECT_EQ(totalTold, GetParam().passes * saved.frames);
    ASSERT_GT(told.size(), 2u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), totalTold);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // An empty list would pass here as well, but the check that the last report equals the total
    // proves the listing was taken.
    EXPECT_FALSE(atTheEnd.contains(saved.name)) << "told after the clip was named";
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipProgress,
                         ::testing::Values(ProgressCase{"Levelled", true, 2},
                                           ProgressCase{"AsRecorded", false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Reports are counted from 1, and the first comes with nothing done, so 1 stops before any block.
// -1 stands for the report that the clip is whole, whose number is not known beforehand.
struct StopCase
{
    const char *name;
    bool level;
    // Which report of how far it is answers stop.
    int stopAt;
};

class ClipStopped : public ClipFileTest, public ::testing::WithParamInterface<StopCase>
{
};

// A save stopped at any point, the last one too, leaves nothing, and is no failure.
TEST_P(ClipStopped, LeavesNothingAndSaysNoFailure)
{
    writeCall(SF_FORMAT_PCM_16, 44100, 2, 6, [](int i, int c) { return ((i + c) % 90) / 100.0; });
    const QStringList before = everything();
    int reports = 0;
    // A copy, because the callback replaces -1 with the real number once it is known.
    int stopAt = GetParam().stopAt;
    const clip::ClipOutcome stopped =
        clip::writeClip(request(0, 5000, GetParam().level), [&](qint64 done, qint64 total) {
            ++reports;
            // Until the last report, -1 matches no count and the save goes on. At the last one
            // stopAt becomes the current count, so the return below answers stop.
            if (stopAt < 0 && done == total)
                stopAt = reports;
            return reports != stopAt;
        });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.name.isEmpty());
    EXPECT_TRUE(stopped.error.isEmpty()) << stopped.error.toStdString();
    // Also fails if the stop was never reached, since the count would then differ from stopAt.
    EXPECT_EQ(reports, stopAt) << "told on after it was stopped";
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipStopped,
                         ::testing::Values(StopCase{"AtOnce", true, 1},
                                           StopCase{"Measuring", true, 3},
                                           StopCase{"Writing", true, 12},
                                           StopCase{"WrittenWhole", true, -1},
                                           StopCase{"AsRecordedWriting", false, 3},
                                           StopCase{"AsRecordedWrittenWhole", false, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The call renamed, or deleted, by another studio while its clip is saved: the clip is read
// whole from the call as it was opened, the same bytes as a save left alone.
TEST_F(ClipFileTest, ACallRenamedOrDeletedDuringTheSaveIsReadWhole)
{
    writeCall(SF_FORMAT_PCM_16, 44100, 2, 6, [](int i, int c) { return ((i + c) % 90) / 100.0; });
    // The reference clip stays in the folder, so the clips saved in the loop get a name one
    // millisecond longer. Their digests must still match, so the bytes may not depend on the name.
    const clip::ClipOutcome alone = clip::writeClip(request(500, 5500, true));
    ASSERT_TRUE(alone.error.isEmpty()) << alone.error.toStdString();
    const QByteArray expected = digest(folder() + u'/' + alone.name);
    // The spare copy lies outside the calls folder and puts the call back for the second round.
    ASSERT_TRUE(QFile::copy(callPath(), dir.filePath(QStringLiteral("call.wav"))));

    for (const bool rename : {true, false}) {
        SCOPED_TRACE(rename ? "renamed" : "deleted");
        // In the first round the call is still there; in the second it has been renamed away and
        // is copied back.
        ASSERT_TRUE(QFile::exists(callPath()) ||
                    QFile::copy(dir.filePath(QStringLiteral("call.wav")), callPath()));
        const QString moved = folder() + QStringLiteral("/Moved» 961231235959 µ10000.wav");
        QFile::remove(moved);
        bool gone = false;
        const clip::ClipOutcome saved =
            clip::writeClip(request(500, 5500, true), [&](qint64 done, qint64) {
                // Waits until some of the call has been read, then takes it away once. Levelling
                // reads the selection twice, so the later reads come after the path has stopped
                // leading to the call.
                if (done > 0 && !gone)
                    gone = rename ? QFile::rename(callPath(), moved) : QFile::remove(callPath());
                return true;
            });
        // Without this the test could pass with the call still in place, if the rename or removal
        // failed or no report came after the start.
        ASSERT_TRUE(gone);
        ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
        EXPECT_EQ(digest(folder() + u'/' + saved.name), expected);
        // Frees the name, so both rounds save under the same one.
        QFile::remove(folder() + u'/' + saved.name);
    }
}

} // namespace
