// The road of a clip on real audio: a call recorded from the test run's sound server with a tone
// playing into its null sink, 2 s of it selected with a Shift drag along the slider, saved as a
// levelled clip, and read back with libsndfile, sox and ffmpeg's loudness meter.
#include "app/clip/clip_file.h"
#include "app/clip/clip_gain.h"
#include "app/clip/clip_saver.h"
#include "app/format_seconds.h"
#include "app/settings/setting_keys.h"
#include "platform/mmtime/mm_time.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/clip/ebur128_meter.h"
#include "tests/app/clip/file_reads.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/sound_server.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cmath>
#include <iostream>

namespace {

using namespace std::chrono_literals;

// Records through the real capture driver and finds the points on the playback slider where the
// mouse has to go.
class ClipAudioTest : public TransportTest
{
protected:
    void SetUp() override
    {
        // Goes first, so that the driver and the settings below have the last word over what the
        // base fixture sets up.
        TransportTest::SetUp();
        // The real capture driver, at 44100 Hz, 16 bits, two channels.
        wavein::setActiveDriver(nullptr);
        using namespace setting_keys;
        // These three settings hold choices, not figures: the test checks further down that the
        // recording they lead to has 44100 Hz and two channels.
        ASSERT_TRUE(settings_store::WriteSetting(Application, RecordProperties, Samples,
                                                 QStringLiteral("3")));
        ASSERT_TRUE(
            settings_store::WriteSetting(Application, RecordProperties, Bits, QStringLiteral("1")));
        ASSERT_TRUE(settings_store::WriteSetting(Application, RecordProperties, Channels,
                                                 QStringLiteral("1")));
    }
    // Where the slider puts the middle of its thumb for a time of the call.
    QPoint pointAt(int ms)
    {
        // The style computes its rectangles from the option alone, so the option has to repeat the
        // slider's range, position and direction; a value left out would put the thumb somewhere
        // else than on the screen.
        SelectionSlider &s = *panelView(panel()).sldrPlayback;
        QStyleOptionSlider opt;
        opt.initFrom(&s);
        opt.subControls = QStyle::SC_None;
        opt.orientation = s.orientation();
        opt.maximum = s.maximum();
        opt.minimum = s.minimum();
        opt.tickPosition = s.tickPosition();
        opt.tickInterval = s.tickInterval();
        opt.upsideDown = s.invertedAppearance();
        opt.direction = s.layoutDirection();
        opt.sliderPosition = s.sliderPosition();
        opt.sliderValue = s.value();
        opt.singleStep = s.singleStep();
        opt.pageStep = s.pageStep();
        opt.state |= QStyle::State_Horizontal;
        const QRect groove =
            s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &s);
        const QRect handle =
            s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &s);
        // The thumb's left edge travels the groove less one thumb width, and half a thumb more
        // gives its middle. With a groove of 300 pixels, a thumb of 20 and a range of 0 to 4000,
        // 1000 ms lies 70 of 280 pixels along, at groove.left() + 80.
        const int span = groove.width() - handle.width();
        return QPoint(groove.left() + handle.width() / 2 +
                          QStyle::sliderPositionFromValue(s.minimum(), s.maximum(), ms, span),
                      s.height() / 2);
    }
};

// Sound and mouse are real here, so nothing is exact in advance: the clip is held against the
// selection the entry ended up with, not against the 1000 and 3000 ms aimed at.
TEST_F(ClipAudioTest, ACallRecordedThenTwoSecondsOfItSavedAsALevelledClip)
{
    REQUIRE_SOUND_SERVER();
    TonePlayer tone(440, 30);
    ASSERT_TRUE(tone.started()) << tone.error().toStdString();

    start();
    // The recording below lasts real time, so the transport is given a running clock.
    transport().setMilliseconds([] { return mmtime::timeGetTime(); });
    // Says yes to whatever it is asked, so that the save goes on without a person.
    w().clipSaver()->setChooser([](const QString &, const QString &) { return true; });
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    // Long enough for a drag that ends at 3.0 s, with room for a late start of the capture.
    processEventsFor(4500ms);
    click(TransportCommand::Stop);
    ASSERT_FALSE(recording());
    ASSERT_EQ(callFiles().size(), 1);
    const QString callPath = pathOf(callFiles()[0]);
    ASSERT_EQ(w().MCI1()->fileName(), callPath) << "the recorded call is not open";
    // Taken before the save and compared after it, to show that saving a clip leaves the call's
    // bytes alone.
    const QByteArray before = digest(callPath);

    // The operator drags from 1.0 s to 3.0 s with Shift held.
    SelectionSlider &slider = *panelView(panel()).sldrPlayback;
    // The slider counts milliseconds, so a shorter call would have no place for the drag's end at
    // 3000.
    ASSERT_GT(slider.maximum(), 3500);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::ShiftModifier, pointAt(1000));
    QTest::mouseMove(&slider, pointAt(2000));
    QTest::mouseMove(&slider, pointAt(3000));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::ShiftModifier, pointAt(3000));
    const CallEntry *entry = w().callLog()->currentEntry();
    ASSERT_TRUE(entry);
    // What one pixel is worth, with one added for the fraction the integer division drops: 4500 ms
    // over 280 pixels gives 16 + 1 = 17. The mouse can't aim finer than that.
    const int msPerPixel = slider.maximum() / (pointAt(slider.maximum()).x() - pointAt(0).x()) + 1;
    EXPECT_NEAR(entry->SelectionStart, 1000, msPerPixel);
    EXPECT_NEAR(entry->SelectionEnd, 3000, msPerPixel);
    // Copied out now, because after the save the current entry is the clip's.
    const qint32 startMs = entry->SelectionStart;
    const qint32 endMs = entry->SelectionEnd;
    EXPECT_EQ(panelView(panel()).lblSelection->text(), FormatSeconds(endMs - startMs));

    w().mnuSaveClip()->trigger();
    // The save goes on while events are handled, so the clip may be looked for only once saving()
    // is false.
    ASSERT_TRUE(processEventsUntil([&] { return !w().clipSaver()->saving(); }, 30s));
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0].text.toStdString());
    ASSERT_EQ(callFiles().size(), 2) << callFiles().join(u'\n').toStdString();
    EXPECT_EQ(digest(callPath), before) << "the call was changed";
    ASSERT_TRUE(w().callLog()->currentEntry());
    const QString clipPath = pathOf(w().callLog()->currentEntry()->CallFileName);
    EXPECT_TRUE(clipPath.contains(QStringLiteral(" clip» "))) << clipPath.toStdString();
    EXPECT_EQ(w().MCI1()->fileName(), clipPath) << "the clip is not the open call";

    // Its frames are the selection's, each with the one gain.
    const Sound call = readSound(callPath);
    const Sound clipped = readSound(clipPath);
    ASSERT_EQ(call.rate, 44100);
    ASSERT_EQ(call.channels, 2);
    EXPECT_EQ(clipped.rate, call.rate);
    EXPECT_EQ(clipped.channels, call.channels);
    // samples holds both channels interleaved, so its size is divided by the channels to give
    // frames.
    const clip::FrameSpan span =
        clip::framesOf(startMs, endMs, call.rate, qint64(call.samples.size()) / call.channels);
    ASSERT_EQ(qint64(clipped.samples.size()), span.count * call.channels);
    const std::atomic<bool> never{false};
    QString error;
    // Measured afresh over the same frames of the call, so that the expected gain doesn't come
    // from the clip under test.
    const std::optional<shape::Loudness> measured =
        shape::measureLoudness(callPath, span.first, span.count, true, never, &error);
    ASSERT_TRUE(measured) << error.toStdString();
    const double gain = clip::levellingGain(*measured);
    std::size_t off = 0;
    // Differences are counted, not reported one by one: 2 s in stereo are 176400 samples. Sample i
    // of the clip belongs to sample span.first * channels + i of the call, so a span from frame
    // 44100 starts at 88200.
    for (std::size_t i = 0; i < clipped.samples.size(); ++i)
        off += clipped.samples[i] !=
               clip::levelled16(call.samples[std::size_t(span.first * call.channels) + i], gain);
    EXPECT_EQ(off, 0u) << "samples that are not the call's with the gain";

    // A second reader: sox.
    if (const QString soxi = QStandardPaths::findExecutable(QStringLiteral("soxi"));
        !soxi.isEmpty()) {
        QProcess p;
        p.start(soxi, {QStringLiteral("-s"), clipPath});
        ASSERT_TRUE(p.waitForFinished(10000));
        // soxi -s counts samples per channel, so this is the number of frames, not frames times
        // channels.
        EXPECT_EQ(p.readAll().trimmed().toLongLong(), span.count);
    }

    // The skip ends the test, so it comes after the checks that need no ffmpeg.
    if (const QString missing = ffmpegMissing(); !missing.isEmpty())
        GTEST_SKIP() << "no check with ffmpeg's meter: " << missing.toStdString();
    QString log;
    const std::optional<MeterReading> meter = ffmpegLoudness(clipPath, &log);
    ASSERT_TRUE(meter) << log.toStdString();
    std::cout << "the call's selection measured " << measured->integratedLufs << " LUFS, "
              << measured->truePeakDbtp << " dBTP; gain " << 20 * std::log10(gain)
              << " dB; the clip reads " << meter->integratedLufs << " LUFS, true peak "
              << meter->truePeakDbtp << " dBTP on ffmpeg's meter\n";
    // Levelling aims at -23 LUFS, and an independent meter must find the clip within half a unit
    // of it, with its true peak no higher than -1 dBTP.
    EXPECT_NEAR(meter->integratedLufs, -23.0, 0.5);
    EXPECT_LE(meter->truePeakDbtp, -1.0);
}

} // namespace
