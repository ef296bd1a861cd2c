// A clip handed over to the playout system: the FLAC copy the clip's samples exactly, the MP3
// copy as loud as the clip, both tagged, as libsndfile, ffmpeg and ffprobe read them; a copy
// that fails or is stopped leaves nothing, a name taken is never replaced; and the setting as
// the store holds it.
#include "app/clip/clip_file.h"
#include "app/clip/clip_settings.h"
#include "app/clip/hand_over.h"
#include "platform/settings_store/settings_store.h"
#include "tests/app/clip/bext_reads.h"
#include "tests/app/clip/ebur128_meter.h"
#include "tests/app/clip/file_reads.h"
#include "tests/platform/player/wave_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <iostream>

namespace {

constexpr double Pi = 3.14159265358979323846;
// A day later than the 261220 in CallName, so the date tag, expected as 2026-12-20, shows that it
// comes from the call and not from the time of saving.
const QDateTime SavedAt{QDate(2026, 12, 21), QTime(10, 5, 9)};
// The space and the non-ASCII characters take the call's path through writing and clipping with
// more than plain letters in it.
const QString CallName = QStringLiteral("Caller» 261220143005 µ10000.wav");

class HandOverTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture for each test, so both folders start empty; a failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(QDir().mkpath(playout()));
    }
    QString folder() const { return dir.filePath(QStringLiteral("Calls")); }
    QString playout() const { return dir.filePath(QStringLiteral("Playout")); }
    // Hidden and system files are listed too, so a leftover work file with a leading dot would
    // also break the checks that nothing is left.
    QStringList inPlayout() const
    {
        return QDir(playout()).entryList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // 10 s of a tone, quiet then loud, and the clip of 1 s to 9 s of it.
    clip::ClipOutcome saveClip(int format, int rate, int channels, bool level)
    {
        // The samples are interleaved. The second channel has 550 Hz against 440 Hz in the first,
        // so swapped channels would differ. The amplitude steps from 0.05 to 0.3 at 5 s, about
        // 15.6 dB, and the clip of 1 s to 9 s holds 4 s of each part.
        std::vector<double> samples;
        for (int i = 0; i < 10 * rate; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back((i < 5 * rate ? 0.05 : 0.3) *
                                  std::sin(2 * Pi * (440 + 110 * c) * i / rate));
        const QString call = folder() + u'/' + CallName;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that gives one. The tests therefore assert on saved.name themselves before
        // going on.
        EXPECT_TRUE(testwave::writeSamples(call, SF_FORMAT_WAV | format, rate, channels, samples));
        clip::ClipRequest r;
        r.folder = folder();
        r.callPath = call;
        r.startMs = 1000;
        r.endMs = 9000;
        r.description = QStringLiteral("Caller");
        r.savedAt = SavedAt;
        r.level = level;
        const clip::ClipOutcome saved = clip::writeClip(r);
        EXPECT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
        return saved;
    }
    HandOverSetting setting(encoder::Codec codec) const { return {codec, playout()}; }
    QTemporaryDir dir;
};

struct CopyCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char *name;
    encoder::Codec codec;
    // Only the sample format; saveClip adds the WAV container to it.
    int format;
    int rate;
    int channels;
    bool level;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const CopyCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds GetParam to the plain fixture, so the cases with parameters share its folders and saveClip.
class HandOverCopy : public HandOverTest, public ::testing::WithParamInterface<CopyCase>
{
};

// ffprobe's tags of a file, by lower-case name.
QMap<QString, QString> probeTags(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format_tags"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1"), path});
    // The result is not looked at: when ffprobe cannot run, the map stays empty and the caller's
    // checks of the tags fail.
    probe.waitForFinished(60000);
    QMap<QString, QString> tags;
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // In "TAG:title=Caller clip" the first = is at 9, so mid(4, 5) gives "title" and the rest
        // is the value. Splitting at the first = keeps any later one in the value. Names are
        // lowered because containers differ in how they write them.
        if (line.startsWith(QLatin1String("TAG:")) && eq > 0)
            tags.insert(line.mid(4, eq - 4).toLower(), line.mid(eq + 1));
    }
    return tags;
}

// Compares the copy with the saved clip rather than with the call, so levelling done while saving
// counts as part of the source. The checks through libsndfile come first and hold without ffmpeg;
// tags and loudness follow.
TEST_P(HandOverCopy, IsTheClipInTheCodecTaggedWithWhatTheClipIs)
{
    const CopyCase &c = GetParam();
    const clip::ClipOutcome saved = saveClip(c.format, c.rate, c.channels, c.level);
    ASSERT_FALSE(saved.name.isEmpty());
    const clip::HandOverOutcome copy =
        clip::writeHandOver(folder(), saved.name, saved.facts, setting(c.codec));
    ASSERT_TRUE(copy.error.isEmpty()) << copy.error.toStdString();
    const QString ending =
        c.codec == encoder::Codec::Flac ? QStringLiteral(".flac") : QStringLiteral(".mp3");
    // chopped(4) takes off the clip's ".wav" before the codec's ending is added.
    EXPECT_EQ(copy.name, saved.name.chopped(4) + ending);
    // The copy must be the sole entry, which also shows that no work file stayed beside it.
    EXPECT_EQ(inPlayout(), QStringList{copy.name});
    const QString copyPath = playout() + u'/' + copy.name;

    const Sound clipped = readSound(folder() + u'/' + saved.name);
    const Sound copied = readSound(copyPath);
    EXPECT_EQ(copied.rate, c.rate);
    EXPECT_EQ(copied.channels, c.channels);
    // FLAC is lossless, so each sample must match, the 8-bit case included, as both files are read
    // as 16-bit. MP3 is lossy and is judged by loudness and peak further down.
    if (c.codec == encoder::Codec::Flac) {
        EXPECT_TRUE(copied.samples == clipped.samples) << "the FLAC copy is not the clip";
    }

    // A skip leaves the test here, but a check that failed above still fails it.
    if (const QString missing = ffmpegMissing(); !missing.isEmpty())
        GTEST_SKIP() << "no check with ffmpeg: " << missing.toStdString();
    const QMap<QString, QString> tags = probeTags(copyPath);
    EXPECT_EQ(tags.value(QStringLiteral("title")), QStringLiteral("Caller clip"));
    // ID3v2.3 has its year frame for the date.
    EXPECT_EQ(tags.value(QStringLiteral("date"), tags.value(QStringLiteral("tyer"))),
              QStringLiteral("2026-12-20"));
    EXPECT_TRUE(tags.value(QStringLiteral("comment")).startsWith(QStringLiteral("Loudness ")))
        << tags.value(QStringLiteral("comment")).toStdString();
    QString log;
    // The clip is measured by the same meter as its copy, so the limits below are differences and
    // hold for levelled and unlevelled clips alike.
    const std::optional<FullMeterReading> wave =
        ffmpegFullLoudness(folder() + u'/' + saved.name, &log);
    const std::optional<FullMeterReading> meter = ffmpegFullLoudness(copyPath, &log);
    ASSERT_TRUE(wave && meter) << log.toStdString();
    std::cout << c.name << ": the copy reads " << meter->integratedLufs << " LUFS, "
              << meter->truePeakDbtp << " dBTP; the clip " << wave->integratedLufs << " LUFS, "
              << wave->truePeakDbtp << " dBTP\n";
    // MP3 moves the loudness of a call's sound a few tenths; a copy gone wrong moves its peaks
    // by far more.
    EXPECT_NEAR(meter->integratedLufs, wave->integratedLufs, 0.5);
    EXPECT_NEAR(meter->truePeakDbtp, wave->truePeakDbtp, 1.0);
}

// Each codec is run once in stereo and once in mono, once levelled and once not, at four different
// rates from 8000 to 48000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverCopy,
    ::testing::Values(
        CopyCase{"FlacStereo16", encoder::Codec::Flac, SF_FORMAT_PCM_16, 44100, 2, true},
        CopyCase{"FlacMono8", encoder::Codec::Flac, SF_FORMAT_PCM_U8, 11025, 1, false},
        CopyCase{"Mp3Mono16", encoder::Codec::Mp3, SF_FORMAT_PCM_16, 8000, 1, true},
        CopyCase{"Mp3Stereo16", encoder::Codec::Mp3, SF_FORMAT_PCM_16, 48000, 2, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A name taken in the folder stays the file it was; the folder gone, or a rate MP3 has no
// place for, leaves nothing behind either.
TEST_F(HandOverTest, ACopyThatCannotBeWrittenLeavesNothing)
{
    const clip::ClipOutcome saved = saveClip(SF_FORMAT_PCM_16, 8000, 1, false);
    ASSERT_FALSE(saved.name.isEmpty());
    // Asks for the name the copy would get, so that the file put there beforehand is sure to
    // collide with it.
    const QString taken = playout() + u'/' + clip::handOverName(saved.name, encoder::Codec::Flac);
    {
        // The block closes the file, and so flushes its text, before the copy is tried.
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the playout system's own");
    }
    const clip::HandOverOutcome refused =
        clip::writeHandOver(folder(), saved.name, saved.facts, setting(encoder::Codec::Flac));
    EXPECT_TRUE(refused.name.isEmpty());
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("it cannot be named")))
        << refused.error.toStdString();
    // One entry, the file that was there: the refused copy left nothing under another name. Its
    // content is compared next, since a replaced file would have the same name.
    EXPECT_EQ(inPlayout(), QStringList{QFileInfo(taken).fileName()});
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the playout system's own");

    // The Mp3Mono16 case copies mono at this same 8000 Hz, so the rate is no reason to fail and
    // the missing folder is what this part tests.
    HandOverSetting gone = setting(encoder::Codec::Mp3);
    gone.folder = dir.filePath(QStringLiteral("gone"));
    const clip::HandOverOutcome nowhere =
        clip::writeHandOver(folder(), saved.name, saved.facts, gone);
    EXPECT_TRUE(nowhere.error.startsWith(QStringLiteral("no file can be made")))
        << nowhere.error.toStdString();
    // The missing folder must not be created on the way to the error.
    EXPECT_FALSE(QFileInfo::exists(gone.folder));
}

TEST_F(HandOverTest, AnMp3OfARateItHasNoPlaceForIsRefusedAndLeavesNothing)
{
    // 96000 Hz lies above 48000 Hz, the highest rate of the MP3 standard.
    const clip::ClipOutcome saved = saveClip(SF_FORMAT_PCM_16, 96000, 1, false);
    ASSERT_FALSE(saved.name.isEmpty());
    const clip::HandOverOutcome refused =
        clip::writeHandOver(folder(), saved.name, saved.facts, setting(encoder::Codec::Mp3));
    EXPECT_TRUE(refused.name.isEmpty());
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(inPlayout(), QStringList());
}

// Stopped at any report, the last one too: nothing in the folder, and no failure.
TEST_F(HandOverTest, ACopyStoppedLeavesNothing)
{
    const clip::ClipOutcome saved = saveClip(SF_FORMAT_PCM_16, 44100, 2, false);
    ASSERT_FALSE(saved.name.isEmpty());
    int reports = 0;
    // A full run whose callback counts the reports and returns true to go on; the count tells the
    // loop below how many places there are to stop at.
    clip::writeHandOver(folder(), saved.name, saved.facts, setting(encoder::Codec::Flac),
                        [&](qint64, qint64) { return ++reports, true; });
    // At least three reports, so that the loop stops at a first, a last and one between.
    ASSERT_GT(reports, 2);
    // The finished copy has to go: its name would be taken, and the runs below would meet that
    // refusal instead of the stop. Removing it also proves that it was written.
    ASSERT_TRUE(
        QFile::remove(playout() + u'/' + clip::handOverName(saved.name, encoder::Codec::Flac)));
    for (int stopAt = 1; stopAt <= reports; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int told = 0;
        const clip::HandOverOutcome stopped =
            clip::writeHandOver(folder(), saved.name, saved.facts, setting(encoder::Codec::Flac),
                                [&](qint64, qint64) { return ++told != stopAt; });
        EXPECT_TRUE(stopped.cancelled);
        EXPECT_TRUE(stopped.name.isEmpty());
        EXPECT_TRUE(stopped.error.isEmpty()) << stopped.error.toStdString();
        // Checked in each round, so a leftover is reported with the stopAt that caused it, shown
        // by SCOPED_TRACE.
        EXPECT_EQ(inPlayout(), QStringList());
    }
}

struct SettingCase
{
    // Null means that the setting is not written at all, which differs from a written value that
    // names no codec.
    const char *codec;
    const char *folder;
    std::optional<encoder::Codec> read;
    bool on;
};

class HandOverSettingRead : public ::testing::TestWithParam<SettingCase>
{
protected:
    // Points the store at a temporary folder, so the test neither reads nor changes the settings
    // of whoever runs it.
    void SetUp() override { settings_store::setFolder(dir.filePath(QStringLiteral("config"))); }
    // Runs before dir is destroyed, so the store is not left pointing at a removed folder.
    void TearDown() override { settings_store::setFolder(QString()); }
    QTemporaryDir dir;
};

TEST_P(HandOverSettingRead, IsOnOnlyWithACodecAndAFolder)
{
    const SettingCase &c = GetParam();
    if (c.codec) {
        ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Clip,
                                                 setting_keys::HandOver,
                                                 QString::fromUtf8(c.codec)));
    }
    ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Clip,
                                             setting_keys::HandOverFolder,
                                             QString::fromUtf8(c.folder)));
    // Reads back through the store what was just written, so the trimming and the matching of the
    // codec are tested together.
    const HandOverSetting read = ReadHandOver();
    EXPECT_EQ(read.codec, c.read);
    EXPECT_EQ(read.folder, QString::fromUtf8(c.folder).trimmed());
    EXPECT_EQ(read.on(), c.on);
}

// The codec is read whatever its case and the spaces around it: "FLAC", "Flac" and " mp3 " all
// count. "Flac" with no folder still gives its codec but is not on; "ogg" gives no codec, though
// its folder is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverSettingRead,
    ::testing::Values(SettingCase{nullptr, "/srv/playout", std::nullopt, false},
                      SettingCase{"FLAC", "/srv/playout", encoder::Codec::Flac, true},
                      SettingCase{" mp3 ", "/srv/playout ", encoder::Codec::Mp3, true},
                      SettingCase{"Flac", "", encoder::Codec::Flac, false},
                      SettingCase{"ogg", "/srv/playout", std::nullopt, false}));

} // namespace
