// A clip as a Broadcast WAVE file: its bext chunk read back by this test's own reader of the
// standard's table and by MediaInfo, its loudness fields beside ffmpeg's own meter, and its
// samples as libsndfile and sox read them.
#include "app/clip/clip_file.h"
#include "tests/app/clip/bext_reads.h"
#include "tests/app/clip/ebur128_meter.h"
#include "tests/app/clip/file_reads.h"
#include "tests/platform/player/wave_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <iostream>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Differs from the call time of every case, so a clip dated by its saving would fail; the nearest
// is SilenceStereo8, 5 min 9 s earlier on the same day.
const QDateTime SavedAt{QDate(2026, 12, 21), QTime(10, 5, 9)};

// One call to write, whether to level the clip, and what the clip's bext chunk must then say.
struct BextCase
{
    // Also the name of the test, so it has to be unique and made of letters and digits.
    const char *name;
    // A libsndfile sample format, joined with SF_FORMAT_WAV when the call is written.
    int format;
    int rate;
    int channels;
    bool level;
    bool silent;
    const char *callName;
    // What the name's stamp dates the call to, empty for a name without one; its start as
    // seconds since midnight.
    const char *date;
    const char *time;
    // 23:59:59 is 23 * 3600 + 59 * 60 + 59 = 86399. It is 0 without a stamp, so the time reference
    // then counts from the start of the call.
    qint64 startSecond;
    // The whole text with its closing line break, whose length adds to the chunk's size.
    const char *codingHistory;
};

// GoogleTest finds this by its name and prints the case's name in place of its raw bytes.
void PrintTo(const BextCase &c, std::ostream *out)
{
    *out << c.name;
}

class ClipBext : public ::testing::TestWithParam<BextCase>
{
protected:
    // The folder must be there before writeCall, which puts the call straight into it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    QString folder() const { return dir.filePath(QStringLiteral("Calls")); }
    // » and µ take two bytes each in UTF-8; read as Latin-1 they would become two characters each
    // and spoil the name.
    QString callPath() const { return folder() + u'/' + QString::fromUtf8(GetParam().callName); }
    // 20 s of a tone that steps through four levels, so that the loudness range and the
    // highest momentary and short-term loudness each say something of their own.
    void writeCall()
    {
        const BextCase &c = GetParam();
        static constexpr double Steps[] = {0.05, 0.25, 0.1, 0.4, 0.02};
        std::vector<double> samples;
        for (int i = 0; i < 20 * c.rate; ++i) {
            // Each step lasts 4 s: at 8000 Hz, frame 100000 is in step 100000 / 32000 = 3, at
            // level 0.4.
            const double level = c.silent ? 0 : Steps[(i / (4 * c.rate)) % 5];
            // The weights 0.8 and 0.2 add up to 1, so no sample passes the step's level and
            // nothing clips. The weaker tone is 331 Hz in the first channel and 391 Hz in the
            // second, which keeps the channels apart.
            for (int ch = 0; ch < c.channels; ++ch)
                samples.push_back(level * (0.8 * std::sin(2 * Pi * 997 * i / c.rate) +
                                           0.2 * std::sin(2 * Pi * (331 + 60 * ch) * i / c.rate)));
        }
        ASSERT_TRUE(testwave::writeSamples(callPath(), SF_FORMAT_WAV | c.format, c.rate, c.channels,
                                           samples));
    }
    QTemporaryDir dir;
};

// 1 s to 19 s of the call.
constexpr qint32 StartMs = 1000;
// The 18 s between hold 3 s of the first step, 3 s of the last and the whole of those in the
// middle, so the clip keeps the changes of level.
constexpr qint32 EndMs = 19000;

// Goes from the file's bytes to other programs: readBext first, then sox and MediaInfo, whose
// absence is a failure that lets the test go on, and ffmpeg's meter last, whose absence is a skip.
TEST_P(ClipBext, CarriesWhatTheClipIsWhereItCameFromAndHowLoudItIs)
{
    const BextCase &c = GetParam();
    writeCall();
    clip::ClipRequest request;
    request.folder = folder();
    request.callPath = callPath();
    request.startMs = StartMs;
    request.endMs = EndMs;
    request.description = QStringLiteral("Caller");
    request.savedAt = SavedAt;
    request.level = c.level;
    const clip::ClipOutcome saved = clip::writeClip(request);
    ASSERT_TRUE(saved.error.isEmpty()) << saved.error.toStdString();
    // The outcome's name is relative to the request's folder.
    const QString clipPath = folder() + u'/' + saved.name;

    const std::optional<BextRead> bext = readBext(clipPath);
    ASSERT_TRUE(bext);
    EXPECT_EQ(bext->chunks, QStringList({"fmt ", "bext", "data"}));
    EXPECT_TRUE(bext->riffSizeIsTheFiles);
    // For LevelledStereo16 this is 602 + 53 = 655, an odd size, so readBext finds the data chunk
    // only by stepping over a pad byte.
    EXPECT_EQ(bext->bextSize, 602u + std::strlen(c.codingHistory));
    // Made from the request's description, not from the file name: it is the same for the Studio B
    // call and for interview.wav.
    EXPECT_EQ(fieldText(bext->description), "Caller clip");
    EXPECT_EQ(fieldText(bext->originator), "Ondavox");
    EXPECT_EQ(fieldText(bext->originatorReference), "");
    // The date and time are those of the call's beginning, even though the clip starts a second
    // later; the time reference carries that offset.
    EXPECT_EQ(fieldText(bext->originationDate), c.date);
    EXPECT_EQ(fieldText(bext->originationTime), c.time);
    // Frames since midnight of the call's day. LevelledStereo16 has 86399 * 48000 + 48000 =
    // 4147200000: the clip begins at the following midnight, and the count runs on instead of
    // returning to 0.
    const qint64 first = qint64(StartMs) * c.rate / 1000;
    EXPECT_EQ(bext->timeReference, std::uint64_t(c.startSecond * c.rate + first));
    EXPECT_EQ(bext->version, 2);
    EXPECT_EQ(bext->umid, QByteArray(64, '\0'));
    EXPECT_EQ(bext->reserved, QByteArray(180, '\0'));
    EXPECT_EQ(bext->codingHistory, c.codingHistory);

    // The samples are the clip's to every reader, the bext chunk before them notwithstanding.
    const Sound read = readSound(clipPath);
    EXPECT_EQ(read.rate, c.rate);
    // frames counts each moment once, while the samples read back are interleaved, hence the
    // factor.
    EXPECT_EQ(qint64(read.samples.size()), saved.frames * c.channels);
    if (const QString missing = toolMissing(QStringLiteral("sox"), QStringLiteral("sox"));
        missing.isEmpty()) {
        QString log;
        // Compared inside EXPECT_TRUE, so that a mismatch prints sox's words and not two long
        // lists of samples.
        EXPECT_TRUE(soxSamples(clipPath, &log) == read.samples)
            << "sox reads other samples: " << log.toStdString();
    } else {
        ADD_FAILURE() << missing.toStdString();
    }

    // The fields are in hundredths: -2300 is -23.0.
    const auto figure = [](std::int16_t field) { return field / 100.0; };
    if (const QString missing =
            toolMissing(QStringLiteral("mediainfo"), QStringLiteral("mediainfo"));
        missing.isEmpty()) {
        QString log;
        const QMap<QString, QString> info = mediaInfoFields(clipPath, &log);
        EXPECT_EQ(info.value(QStringLiteral("bext_Version")), QStringLiteral("2"))
            << log.toStdString();
        EXPECT_EQ(info.value(QStringLiteral("Description")), QStringLiteral("Caller clip"));
        EXPECT_EQ(info.value(QStringLiteral("Producer")), QStringLiteral("Ondavox"));
        // An empty date starts with its closing zero, so the call without a stamp is not asked for
        // one.
        if (*c.date) {
            EXPECT_EQ(info.value(QStringLiteral("Encoded_Date")),
                      QStringLiteral("%1 %2").arg(QLatin1String(c.date), QLatin1String(c.time)));
        }
        // The time reference over the rate is in seconds: 4147200000 / 48000 = 86400 for
        // LevelledStereo16.
        EXPECT_NEAR(info.value(QStringLiteral("Delay")).toDouble(),
                    double(bext->timeReference) / c.rate, 1e-6);
        // A silent clip has fields without a figure, and 0x7FFF would come out here as a loudness
        // of 327.67.
        if (!c.silent) {
            // Compares texts, not numbers: a field of -2300 must be shown as "-23.00".
            const auto same = [&](const char *name, std::int16_t field) {
                EXPECT_EQ(info.value(QLatin1String(name)), QString::number(figure(field), 'f', 2))
                    << name;
            };
            same("LoudnessValue", bext->loudnessValue);
            same("LoudnessRange", bext->loudnessRange);
            same("MaxTruePeakLevel", bext->maxTruePeakLevel);
            same("MaxMomentaryLoudness", bext->maxMomentaryLoudness);
            same("MaxShortTermLoudness", bext->maxShortTermLoudness);
        }
    } else {
        ADD_FAILURE() << missing.toStdString();
    }

    if (c.silent) {
        // Silence has no loudness, no peak and no window louder than nothing.
        EXPECT_EQ(bext->loudnessValue, 0x7FFF);
        // The one figure silence does have: the range is a difference, and nothing varies.
        EXPECT_EQ(bext->loudnessRange, 0);
        EXPECT_EQ(bext->maxTruePeakLevel, 0x7FFF);
        EXPECT_EQ(bext->maxMomentaryLoudness, 0x7FFF);
        EXPECT_EQ(bext->maxShortTermLoudness, 0x7FFF);
        // Leaves before the meter, since there are no figures to set beside its own.
        return;
    }
    if (const QString missing = ffmpegMissing(); !missing.isEmpty())
        GTEST_SKIP() << "no check with ffmpeg's meter: " << missing.toStdString();
    QString log;
    const std::optional<FullMeterReading> meter = ffmpegFullLoudness(clipPath, &log);
    ASSERT_TRUE(meter) << log.toStdString();
    std::cout << c.name << " (bext beside ffmpeg): I " << figure(bext->loudnessValue) << " / "
              << meter->integratedLufs << " LUFS, LRA " << figure(bext->loudnessRange) << " / "
              << meter->rangeLu << " LU, true peak " << figure(bext->maxTruePeakLevel) << " / "
              << meter->truePeakDbtp << " dBTP, max M " << figure(bext->maxMomentaryLoudness)
              << " / " << meter->maxMomentaryLufs << ", max S "
              << figure(bext->maxShortTermLoudness) << " / " << meter->maxShortTermLufs
              << " LUFS\n";
    // A tenth is ten steps of the field, so -2300 passes beside a reading of -22.95.
    EXPECT_NEAR(figure(bext->loudnessValue), meter->integratedLufs, 0.1);
    EXPECT_NEAR(figure(bext->loudnessRange), meter->rangeLu, 0.1);
    EXPECT_NEAR(figure(bext->maxTruePeakLevel), meter->truePeakDbtp, 0.1);
    EXPECT_NEAR(figure(bext->maxMomentaryLoudness), meter->maxMomentaryLufs, 0.1);
    EXPECT_NEAR(figure(bext->maxShortTermLoudness), meter->maxShortTermLufs, 0.1);
}

// The stamps are year, month, day, hour, minute and second in two digits each, and the years fall
// in both centuries: 96 is 1996, while 26 and 27 are 2026 and 2027. The cases also cover 8 and 16
// bits, one and two channels, and clips with and without levelling.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipBext,
    ::testing::Values(BextCase{"LevelledStereo16", SF_FORMAT_PCM_16, 48000, 2, true, false,
                               "Caller» 961231235959 µ20000.wav", "1996-12-31", "23:59:59", 86399,
                               "A=PCM,F=48000,W=16,M=stereo,T=Ondavox clip levelled\r\n"},
                      BextCase{"AsRecordedMono16", SF_FORMAT_PCM_16, 8000, 1, false, false,
                               "Studio B» 260105081500 µ20000.wav", "2026-01-05", "08:15:00", 29700,
                               "A=PCM,F=8000,W=16,M=mono,T=Ondavox clip as recorded\r\n"},
                      BextCase{"LevelledMono8", SF_FORMAT_PCM_U8, 11025, 1, true, false,
                               "Caller» 270101000001 µ20000.wav", "2027-01-01", "00:00:01", 1,
                               "A=PCM,F=11025,W=8,M=mono,T=Ondavox clip levelled\r\n"},
                      BextCase{"NoStampAsRecordedStereo16", SF_FORMAT_PCM_16, 44100, 2, false,
                               false, "interview.wav", "", "", 0,
                               "A=PCM,F=44100,W=16,M=stereo,T=Ondavox clip as recorded\r\n"},
                      BextCase{"SilenceStereo8", SF_FORMAT_PCM_U8, 22050, 2, false, true,
                               "Caller» 261221100000 µ20000.wav", "2026-12-21", "10:00:00", 36000,
                               "A=PCM,F=22050,W=8,M=stereo,T=Ondavox clip as recorded\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
