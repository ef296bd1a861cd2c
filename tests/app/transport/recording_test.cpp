// Recording a call: from Record to the renamed file and the opened call, the record time, the
// length across the clock's wrap, and starts that fail.
#include "app/transport/colour.h"
#include "platform/ole/dispatch_client.h"
#include "tests/app/transport/transport_fixture.h"

#include <QFileInfo>
#include <QTimer>

#include <sndfile.h>

namespace {

using RecordingTest = TransportTest;

// Frames and rate of a WAVE file as libsndfile reads it; none when it cannot.
std::optional<std::pair<sf_count_t, int>> readWave(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    sf_close(file);
    return std::make_pair(info.frames, info.samplerate);
}

TEST_F(RecordingTest, TheRoadOfOneCall)
{
    addCall(QStringLiteral("Alpha» 960101120000 µ1000.wav"), 1000);
    start();
    TransportPanel &p = panel();
    ASSERT_TRUE(w().tapevine());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Record"));

    // Record: the record look, the record time on light red, the position controls off.
    clock = 5000;
    click(Transport::Record);
    ASSERT_TRUE(recording());
    EXPECT_EQ(callFiles(), (QStringList{QStringLiteral("Alpha» 960101120000 µ1000.wav"),
                                        QString::fromUtf8(StartName)}));
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    EXPECT_TRUE(p.tmrRecordBlink->isActive());
    EXPECT_TRUE(w().tmrElapsed.isActive());
    EXPECT_EQ(w().tmrElapsed.interval(), 102);
    EXPECT_EQ(transport().recorder().RecordStartTime, 5000u);
    EXPECT_FALSE(p.sldrPlayback->isEnabled());
    EXPECT_FALSE(p.lblTotal->isEnabled());
    EXPECT_FALSE(p.lblSelection->isEnabled());
    EXPECT_FALSE(p.btnSelect[Transport::PlaySelection]->isEnabled());
    EXPECT_TRUE(p.lblCurrent->isEnabled());
    EXPECT_TRUE(p.lblCurrentCaption->isEnabled());
    EXPECT_EQ(p.lblCurrentCaption->text(), QStringLiteral("Record Time"));
    EXPECT_EQ(backColour(p.lblCurrent), bgrColour(LightRed));
    EXPECT_EQ(p.lblCurrent->text(), QStringLiteral("00.00")) << "unchanged until the first tick";

    // The record time, refreshed by tmrElapsed.
    const struct
    {
        quint32 at;
        const char *shown;
    } ticks[] = {{5102, "0.10"}, {6500, "1.50"}, {80250, "75.25"}};
    for (const auto &tick : ticks) {
        clock = tick.at;
        QMetaObject::invokeMethod(&w().tmrElapsed, "timeout", Qt::DirectConnection);
        EXPECT_EQ(p.lblCurrent->text(), QString::fromLatin1(tick.shown)) << tick.at;
    }

    // Stop: the file completed and renamed, listed, highlighted and opened at its start. It
    // holds half a second of audio, far less than the clock's 83452 ms: it is named for what
    // it holds, as the clock's length would promise more than can be played.
    capture(4000);
    clock = 5000 + 83452;
    click(Transport::Stop);
    EXPECT_FALSE(recording());
    const QString finalName = QStringLiteral("NEW » 961231235959 µ500.wav");
    EXPECT_EQ(callFiles(),
              (QStringList{QStringLiteral("Alpha» 960101120000 µ1000.wav"), finalName}));
    const auto wave = readWave(pathOf(finalName));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->first, 4000);
    EXPECT_EQ(wave->second, 8000);
    EXPECT_EQ(QFileInfo(pathOf(finalName)).size(), 44 + 4000);
    QString fileName;
    w().tapevine()->dispatch().get(Tapevine1::FileName).toText(&fileName);
    EXPECT_EQ(fileName, QString());

    EXPECT_FALSE(w().tmrElapsed.isActive());
    EXPECT_FALSE(p.tmrRecordBlink->isActive());
    EXPECT_EQ(p.lblCurrent->text(), QStringLiteral("0.00"));
    EXPECT_EQ(backColour(p.lblCurrent), bgrColour(LightGreen));
    EXPECT_EQ(p.lblCurrentCaption->text(), QStringLiteral("Current Position"));
    ASSERT_EQ(w().callLog->callList().size(), 2u);
    EXPECT_EQ(w().G1->CurrentRow(), 1);
    EXPECT_EQ(w().callLog->callList()[1].CallFileName, finalName);
    EXPECT_EQ(w().G1->Column(2).Text(), QStringLiteral("0.5  "));
    EXPECT_EQ(w().MCI1->fileName(), pathOf(finalName));
    EXPECT_EQ(w().MCI1->mode(), MCI1::ModeStopped);
    EXPECT_EQ(w().MCI1->mediaPosition(), 0);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Record"));
    EXPECT_EQ(shownPicture(p, Transport::Play), Shown::Lit);
    EXPECT_EQ(shownPicture(p, Transport::Record), Shown::Lit);
    EXPECT_TRUE(p.sldrPlayback->isEnabled());
    EXPECT_TRUE(p.lblCurrent->isEnabled());
    EXPECT_EQ(p.sldrPlayback->maximum(), 500);
    EXPECT_EQ(p.lblTotal->text(), QStringLiteral("0.5"));
    EXPECT_EQ(p.lblSelection->text(), QStringLiteral("0.5"));

    // And it plays.
    click(Transport::Play);
    EXPECT_EQ(w().MCI1->mode(), MCI1::ModePlaying);
    pass(500);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Record"));
    EXPECT_EQ(output.heardSamples().size(), 4000u);
}

// The length is the clock's while the file holds that much audio, within 50 ms; lengths are
// unsigned 32-bit differences, so the wrap of the clock costs nothing. A file that holds less
// names the call for what it holds.
TEST_F(RecordingTest, TheNameCarriesTheClocksLengthUpToTheAudioInTheFile)
{
    const struct
    {
        quint32 start, tick, stop;
        std::size_t frames; // of 8000 Hz audio captured
        const char *shownAtTick;
        const char *name;
    } cases[] = {
        {1000, 1000, 1000, 0, "0.00", "NEW » 961231235959 µ0.wav"},
        {0xFFFFFF00u, 0x00000010u, 0x00000100u, 4096, "0.27", "NEW » 961231235959 µ512.wav"},
        // 50 ms beyond the audio is the clock's still; a millisecond more is too much.
        {1000, 1000, 1550, 4000, "0.00", "NEW » 961231235959 µ550.wav"},
        {1000, 1000, 1551, 4000, "0.00", "NEW » 961231235959 µ500.wav"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFEu, 800, "0.00", "NEW » 961231235959 µ100.wav"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : callFiles())
            QFile::remove(pathOf(name));
        start();
        clock = c.start;
        click(Transport::Record);
        ASSERT_TRUE(recording());
        clock = c.tick;
        QMetaObject::invokeMethod(&w().tmrElapsed, "timeout", Qt::DirectConnection);
        EXPECT_EQ(panel().lblCurrent->text(), QString::fromLatin1(c.shownAtTick));
        capture(c.frames);
        clock = c.stop;
        click(Transport::Stop);
        EXPECT_EQ(callFiles(), QStringList{QString::fromUtf8(c.name)});
        EXPECT_EQ(transport().recorder().RecordStopTime, c.stop);
    }
}

// A rename never replaces another call: the recording keeps its start name.
TEST_F(RecordingTest, AFinalNameTakenKeepsTheStartName)
{
    const QString taken = QStringLiteral("NEW » 961231235959 µ0.wav");
    addCall(taken, 2000);
    start();
    click(Transport::Record);
    capture(800);
    click(Transport::Stop);
    EXPECT_EQ(callFiles(), (QStringList{QString::fromUtf8(StartName), taken}));
    EXPECT_EQ(QFileInfo(pathOf(taken)).size(), 44 + 2000 * 16) << "the other call is untouched";
    EXPECT_EQ(readWave(pathOf(QString::fromUtf8(StartName)))->first, 800);
    QString fileName;
    w().tapevine()->dispatch().get(Tapevine1::FileName).toText(&fileName);
    EXPECT_EQ(fileName, QString());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Record")) << "the newest call is opened";
}

// Record with a call open lets the player go first; the call stays listed.
TEST_F(RecordingTest, RecordClosesTheOpenCall)
{
    addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
    start();
    pick(0);
    ASSERT_EQ(w().MCI1->mode(), MCI1::ModeStopped);
    click(Transport::Record);
    EXPECT_EQ(w().MCI1->mode(), MCI1::ModeNotOpen);
    EXPECT_TRUE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    EXPECT_EQ(panel().sldrPlayback->selLength(), 0) << "the selection is cleared";
}

// What the operator sees before a start that fails; the same is to be seen after it.
struct Sight
{
    QString enabled;
    QString current;
    QString caption;
    QColor ground;
    bool currentEnabled;
    bool sliderEnabled;
    int selLength;
    bool elapsedRuns;
    bool recordBlinks;

    friend bool operator==(const Sight &, const Sight &) = default;
};

class FailedStart : public RecordingTest
{
protected:
    Sight sight()
    {
        TransportPanel &p = panel();
        return Sight{enabledButtons(),
                     p.lblCurrent->text(),
                     p.lblCurrentCaption->text(),
                     backColour(p.lblCurrent),
                     p.lblCurrent->isEnabled(),
                     p.sldrPlayback->isEnabled(),
                     p.sldrPlayback->selLength(),
                     w().tmrElapsed.isActive(),
                     p.tmrRecordBlink->isActive()};
    }
    // A call open and stopped, then Record.
    void recordOverAnOpenCall(Sight *before)
    {
        addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
        start();
        pick(0);
        *before = sight();
        click(Transport::Record);
    }
};

TEST_F(FailedStart, NoInputDeviceChangesNothing)
{
    wave.failAlways(wavein::Operation::Open);
    Sight before;
    recordOverAnOpenCall(&before);
    EXPECT_FALSE(recording());
    EXPECT_EQ(sight(), before);
    EXPECT_EQ(w().MCI1->mode(), MCI1::ModeNotOpen) << "the player closed by Record stays closed";
    EXPECT_EQ(callFiles(), QStringList{QStringLiteral("Alpha» 960101120000 µ3000.wav")});
    QString fileName;
    w().tapevine()->dispatch().get(Tapevine1::FileName).toText(&fileName);
    EXPECT_EQ(fileName, pathOf(QString::fromUtf8(StartName))) << "FileName keeps the path";
}

// The device runs but the call file cannot be made (here a folder stands at its name): the
// recorder is ended at once, and nothing looks like a recording.
TEST_F(FailedStart, ACallFileThatCannotBeMadeEndsTheRecorderAtOnce)
{
    ASSERT_TRUE(QDir(callsFolder()).mkdir(QString::fromUtf8(StartName)));
    Sight before;
    recordOverAnOpenCall(&before);
    EXPECT_FALSE(recording());
    EXPECT_EQ(wave.openSourceCount(), 0) << "the capture device is closed again";
    EXPECT_EQ(sight(), before);
    EXPECT_TRUE(QFileInfo(pathOf(QString::fromUtf8(StartName))).isDir())
        << "what stands at the name is left alone";
    // Stop, by a key or a trigger, finds no recording and nothing open.
    transport().btnCommandClick(Transport::Stop);
    EXPECT_EQ(sight(), before);
}

} // namespace
