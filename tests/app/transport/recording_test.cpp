// Recording a call: from Record to the renamed file and the opened call, the record time, the
// length across the clock's wrap, and starts that fail.
#include "app/transport/colour.h"
#include "platform/ole/dispatch_client.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QFileInfo>
#include <QMimeData>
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
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_EQ(callFiles(), (QStringList{QStringLiteral("Alpha» 960101120000 µ1000.wav"),
                                        QString::fromUtf8(StartName)}));
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    EXPECT_TRUE(w().tmrElapsed().isActive());
    EXPECT_EQ(w().tmrElapsed().interval(), 102);
    EXPECT_EQ(transport().recorder().recordingStartedAt(), 5000u);
    EXPECT_FALSE(panelView(p).sldrPlayback->isEnabled());
    EXPECT_FALSE(panelView(p).lblTotal->isEnabled());
    EXPECT_FALSE(panelView(p).lblSelection->isEnabled());
    EXPECT_FALSE(panelView(p).btnSelect[SelectButton::PlaySelection]->isEnabled());
    EXPECT_TRUE(panelView(p).lblCurrent->isEnabled());
    EXPECT_TRUE(panelView(p).lblCurrentCaption->isEnabled());
    EXPECT_EQ(panelView(p).lblCurrentCaption->text(), QStringLiteral("Record Time"));
    EXPECT_EQ(backColour(panelView(p).lblCurrent), bgrColour(LightRed));
    EXPECT_EQ(panelView(p).lblCurrent->text(), QStringLiteral("00.00"))
        << "unchanged until the first tick";

    // The record time, refreshed by tmrElapsed.
    const struct
    {
        quint32 at;
        const char *shown;
    } ticks[] = {{5102, "0.10"}, {6500, "1.50"}, {80250, "75.25"}};
    for (const auto &tick : ticks) {
        clock = tick.at;
        QMetaObject::invokeMethod(&w().tmrElapsed(), "timeout", Qt::DirectConnection);
        EXPECT_EQ(panelView(p).lblCurrent->text(), QString::fromLatin1(tick.shown)) << tick.at;
    }

    // Stop: the file completed and renamed, listed, highlighted and opened at its start. It
    // holds half a second of audio, far less than the clock's 83452 ms: it is named for what
    // it holds, as the clock's length would promise more than can be played.
    capture(4000);
    clock = 5000 + 83452;
    click(TransportCommand::Stop);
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
    w().tapevine()->dispatch().get(RecorderHost::FileName).toText(&fileName);
    EXPECT_EQ(fileName, QString());

    EXPECT_FALSE(w().tmrElapsed().isActive());
    EXPECT_FALSE(panelView(p).tmrRecordBlink->isActive());
    // The new call is open at its start, and the read-out says so.
    EXPECT_EQ(panelView(p).lblCurrent->text(), QStringLiteral("0.0"));
    EXPECT_EQ(backColour(panelView(p).lblCurrent), bgrColour(LightGreen));
    EXPECT_EQ(panelView(p).lblCurrentCaption->text(), QStringLiteral("Current Position"));
    ASSERT_EQ(w().callLog()->callList().size(), 2u);
    EXPECT_EQ(w().G1()->CurrentRow(), 1);
    EXPECT_EQ(w().callLog()->callList()[1].CallFileName, finalName);
    EXPECT_EQ(w().G1()->Column(2).Text(), QStringLiteral("0.5  "));
    EXPECT_EQ(w().MCI1()->fileName(), pathOf(finalName));
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Record"));
    EXPECT_EQ(shownPicture(p, TransportCommand::Play), Shown::Lit);
    EXPECT_EQ(shownPicture(p, TransportCommand::Record), Shown::Lit);
    EXPECT_TRUE(panelView(p).sldrPlayback->isEnabled());
    EXPECT_TRUE(panelView(p).lblCurrent->isEnabled());
    EXPECT_EQ(panelView(p).sldrPlayback->maximum(), 500);
    EXPECT_EQ(panelView(p).lblTotal->text(), QStringLiteral("0.5"));
    EXPECT_EQ(panelView(p).lblSelection->text(), QStringLiteral("0.5"));

    // And it plays.
    click(TransportCommand::Play);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    pass(500);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Record"));
    EXPECT_EQ(output.heardSamples().size(), 4000u);
}

// The length is the clock's while the file holds that much audio, within 50 ms; lengths are
// unsigned 32-bit differences, so the wrap of the clock costs nothing. A file that holds less
// names the call for what it holds.
TEST_F(RecordingTest, TheNameCarriesTheLengthOfTheAudioInTheFile)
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
        // The audio in the file, whatever the clock measured: the list and the player's Total
        // Length give one figure for one call.
        {1000, 1000, 1550, 4000, "0.00", "NEW » 961231235959 µ500.wav"},
        {1000, 1000, 1551, 4000, "0.00", "NEW » 961231235959 µ500.wav"},
        {1000, 1000, 1400, 4000, "0.00", "NEW » 961231235959 µ500.wav"},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFEu, 800, "0.00", "NEW » 961231235959 µ100.wav"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : callFiles())
            QFile::remove(pathOf(name));
        start();
        clock = c.start;
        click(TransportCommand::Record);
        ASSERT_TRUE(recording());
        clock = c.tick;
        QMetaObject::invokeMethod(&w().tmrElapsed(), "timeout", Qt::DirectConnection);
        EXPECT_EQ(panelView(panel()).lblCurrent->text(), QString::fromLatin1(c.shownAtTick));
        capture(c.frames);
        clock = c.stop;
        click(TransportCommand::Stop);
        EXPECT_EQ(callFiles(), QStringList{QString::fromUtf8(c.name)});
        EXPECT_EQ(transport().recorder().recordingStoppedAt(), c.stop);
    }
}

// Record blinks on the record time's beat, so the window repaints once a tick for the time,
// the meter and the blink together: dimmed and lit in turn at every second tick, about every
// 200 ms, and no timer of its own running beside it.
TEST_F(RecordingTest, RecordBlinksOnEverySecondRecordTime)
{
    start();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_FALSE(panelView(panel()).tmrRecordBlink->isActive());
    const Shown first = shownPicture(panel(), TransportCommand::Record);
    std::vector<Shown> shown;
    for (int i = 0; i < 8; ++i) {
        tick();
        shown.push_back(shownPicture(panel(), TransportCommand::Record));
    }
    EXPECT_EQ(first, Shown::Lit);
    EXPECT_EQ(shown, (std::vector<Shown>{Shown::Lit, Shown::Dimmed, Shown::Dimmed, Shown::Lit,
                                         Shown::Lit, Shown::Dimmed, Shown::Dimmed, Shown::Lit}));
    click(TransportCommand::Stop);
    tick();
    EXPECT_EQ(shownPicture(panel(), TransportCommand::Record), Shown::Lit);
}

// A rename never replaces another call: while the final name is taken the length in it is one
// millisecond more, and the call so named is the one listed, highlighted and opened.
TEST_F(RecordingTest, ATakenFinalNameIsGivenOneMillisecondMore)
{
    const QString taken[] = {QStringLiteral("NEW » 961231235959 µ100.wav"),
                             QStringLiteral("NEW » 961231235959 µ101.wav")};
    addCall(taken[0], 2000);
    addCall(taken[1], 3000);
    start();
    click(TransportCommand::Record);
    capture(800);
    click(TransportCommand::Stop);
    const QString finalName = QStringLiteral("NEW » 961231235959 µ102.wav");
    EXPECT_EQ(callFiles(), (QStringList{taken[0], taken[1], finalName}));
    EXPECT_EQ(QFileInfo(pathOf(taken[0])).size(), 44 + 2000 * 16)
        << "the other calls are untouched";
    EXPECT_EQ(QFileInfo(pathOf(taken[1])).size(), 44 + 3000 * 16);
    const auto wave = readWave(pathOf(finalName));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->first, 800);
    QString fileName;
    w().tapevine()->dispatch().get(RecorderHost::FileName).toText(&fileName);
    EXPECT_EQ(fileName, QString());
    const CallEntry *current = w().callLog()->currentEntry();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->CallFileName, finalName) << "the new call is highlighted";
    EXPECT_EQ(w().MCI1()->fileName(), pathOf(finalName)) << "and opened";
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    EXPECT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("0.1"));
}

// A call left under the start name the clock gives again (cut off by a kill, the clock set back
// since) is never written over: the new call takes the next second whose start name is free,
// and what stands at a taken name is left alone.
TEST_F(RecordingTest, ATakenStartNameGoesOnToTheNextFreeSecond)
{
    const QString cutOff = QString::fromUtf8(StartName);
    const QString nextSecond = QStringLiteral("NEW » 970101000000 .wav");
    addCall(cutOff, 5000);
    ASSERT_TRUE(QDir(callsFolder()).mkdir(nextSecond));
    start();
    clock = 1000;
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    QString fileName;
    w().tapevine()->dispatch().get(RecorderHost::FileName).toText(&fileName);
    EXPECT_EQ(fileName, pathOf(QStringLiteral("NEW » 970101000001 .wav")));
    capture(16000); // the two seconds the clock counts
    clock = 3000;
    click(TransportCommand::Stop);
    const QString finalName = QStringLiteral("NEW » 970101000001 µ2000.wav");
    EXPECT_EQ(callFiles(), (QStringList{cutOff, finalName}));
    EXPECT_EQ(QFileInfo(pathOf(cutOff)).size(), 44 + 5000 * 16) << "the cut-off call is kept";
    EXPECT_TRUE(QFileInfo(pathOf(nextSecond)).isDir());
    const auto wave = readWave(pathOf(finalName));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->first, 16000);
    EXPECT_EQ(w().MCI1()->fileName(), pathOf(finalName));
}

// While a call records, an edit of another call rebuilds the list: the call being recorded is
// listed with the date of its start and no seconds, and it is neither renamed, opened nor
// dragged. Its file is in use, so an edit of it is refused as the file system refuses a name:
// the reload shows NEW again.
class RunningCallTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        addCall(QStringLiteral("Alpha» 960101120000 µ1000.wav"), 1000);
        start();
        clock = 1000;
        click(TransportCommand::Record);
        ASSERT_TRUE(recording());
        capture(800);
        edit(0, QStringLiteral("Bravo"));
        ASSERT_EQ(w().callLog()->callList().size(), 2u);
    }
    void edit(int row, const QString &text)
    {
        w().G1()->setCurrentRow(row);
        w().callLog()->CellEdited(0, text);
    }
    int runningRow() const
    {
        const CallList &list = window->callLog()->callList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].CallFileName == QString::fromUtf8(StartName))
                return int(i);
        }
        return -1;
    }
    // The cells of a row as the grid shows them.
    QStringList cells(int row)
    {
        w().G1()->setCurrentRow(row);
        return {w().G1()->Column(0).Text(), w().G1()->Column(1).Text(), w().G1()->Column(2).Text()};
    }
};

TEST_F(RunningCallTest, IsListedWithItsDateAndNoSeconds)
{
    ASSERT_GE(runningRow(), 0);
    EXPECT_EQ(cells(runningRow()),
              (QStringList{QStringLiteral("NEW"), QStringLiteral("Tue, 12/31/96 11:59:59 PM"),
                           QString()}));
    EXPECT_TRUE(recording()) << "looking at the row neither stops nor opens anything";
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen);
}

TEST_F(RunningCallTest, IsNeitherRenamedOpenedNorDragged)
{
    const QStringList files = callFiles();
    ASSERT_EQ(files, (QStringList{QStringLiteral("Bravo» 960101120000 µ1000.wav"),
                                  QString::fromUtf8(StartName)}));
    edit(runningRow(), QStringLiteral("Caller"));
    EXPECT_EQ(callFiles(), files);
    ASSERT_GE(runningRow(), 0);
    EXPECT_EQ(w().callLog()->callList()[std::size_t(runningRow())].Description(),
              QStringLiteral("NEW"));
    pick(runningRow());
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    EXPECT_EQ(w().G1()->rowDragData(runningRow()), nullptr);
    EXPECT_TRUE(recording());
}

// With the edit refused the call still records under the name it was started with: Stop
// completes it under its final name and opens it, and closing the window instead discards it.
TEST_F(RunningCallTest, EndsAsACallRecordedWithoutAnEdit)
{
    edit(runningRow(), QStringLiteral("Caller"));
    capture(15200); // with the set-up's, the two seconds the clock counts
    clock = 3000;
    click(TransportCommand::Stop);
    const QString finalName = QStringLiteral("NEW » 961231235959 µ2000.wav");
    EXPECT_EQ(callFiles(),
              (QStringList{QStringLiteral("Bravo» 960101120000 µ1000.wav"), finalName}));
    const auto wave = readWave(pathOf(finalName));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->first, 16000);
    EXPECT_EQ(w().MCI1()->fileName(), pathOf(finalName));
    EXPECT_EQ(w().G1()->Column(2).Text(), QStringLiteral("2.0  "));
}

TEST_F(RunningCallTest, IsDiscardedWhenTheWindowCloses)
{
    edit(runningRow(), QStringLiteral("Caller"));
    answer = QMessageBox::Discard; // the close box's question, answered to discard the call
    w().show();
    w().close();
    EXPECT_FALSE(recording());
    EXPECT_EQ(callFiles(), QStringList{QStringLiteral("Bravo» 960101120000 µ1000.wav")});
}

// Record with a call open lets the player go first; the call stays listed.
TEST_F(RecordingTest, RecordClosesTheOpenCall)
{
    addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
    start();
    pick(0);
    ASSERT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    click(TransportCommand::Record);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen);
    EXPECT_TRUE(recording());
    EXPECT_EQ(enabledButtons(), QStringLiteral("Stop"));
    EXPECT_EQ(panelView(panel()).sldrPlayback->selLength(), 0) << "the selection is cleared";
}

// While a call records, Total Length and Selection Length belong to no call: they show nothing
// rather than the figures of the call closed for it, and the new call's once it is opened.
TEST_F(RecordingTest, TotalAndSelectionShowNothingWhileRecording)
{
    addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
    start();
    pick(0);
    ASSERT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("3.0"));
    ASSERT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("3.0"));
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_EQ(panelView(panel()).lblTotal->text(), QString());
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QString());
    capture(16000);
    clock += 2000;
    click(TransportCommand::Stop);
    EXPECT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("2.0"));
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("2.0"));
}

// What the operator sees before a start that fails; after it, the same but for the call the
// Record closed: nothing is left to play, seek or select in.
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
                     panelView(p).lblCurrent->text(),
                     panelView(p).lblCurrentCaption->text(),
                     backColour(panelView(p).lblCurrent),
                     panelView(p).lblCurrent->isEnabled(),
                     panelView(p).sldrPlayback->isEnabled(),
                     panelView(p).sldrPlayback->selLength(),
                     w().tmrElapsed().isActive(),
                     panelView(p).tmrRecordBlink->isActive()};
    }
    // What is seen of `before` once its call has been closed.
    static Sight closed(Sight before)
    {
        before.enabled = QStringLiteral("Record");
        before.currentEnabled = false;
        before.sliderEnabled = false;
        before.selLength = 0;
        return before;
    }
    // A call open and stopped, then Record.
    void recordOverAnOpenCall(Sight *before)
    {
        addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
        start();
        pick(0);
        *before = sight();
        click(TransportCommand::Record);
    }
};

TEST_F(FailedStart, NoInputDeviceChangesNothing)
{
    wave.failAlways(wavein::Operation::Open);
    Sight before;
    recordOverAnOpenCall(&before);
    EXPECT_FALSE(recording());
    EXPECT_EQ(sight(), closed(before));
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen)
        << "the player closed by Record stays closed";
    EXPECT_EQ(callFiles(), QStringList{QStringLiteral("Alpha» 960101120000 µ3000.wav")});
    QString fileName;
    w().tapevine()->dispatch().get(RecorderHost::FileName).toText(&fileName);
    EXPECT_EQ(fileName, pathOf(QString::fromUtf8(StartName))) << "FileName keeps the path";
}

// The device runs but the call file cannot be made (here the calls folder was removed behind
// the program's back once the call was open): the recorder is ended at once, and nothing looks
// like a recording.
TEST_F(FailedStart, ACallFileThatCannotBeMadeEndsTheRecorderAtOnce)
{
    Sight before;
    addCall(QStringLiteral("Alpha» 960101120000 µ3000.wav"), 3000);
    start();
    pick(0);
    before = sight();
    ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    click(TransportCommand::Record);
    EXPECT_FALSE(recording());
    EXPECT_EQ(wave.openSourceCount(), 0) << "the capture device is closed again";
    EXPECT_EQ(sight(), closed(before));
    EXPECT_FALSE(QFileInfo::exists(callsFolder())) << "nothing is made in its place";
    // Stop, by a key or a trigger, finds no recording and nothing open.
    transport().btnCommandClick(TransportCommand::Stop);
    EXPECT_EQ(sight(), closed(before));
}

} // namespace

namespace {

// The input is open before Record: a call begins with the stored pre-roll of what came before
// the press, and is named for all it holds.
TEST_F(RecordingTest, ACallBeginsWithThePreRollAndIsNamedForIt)
{
    settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("RecordProperties"),
                                 QStringLiteral("PreRollMs"), QStringLiteral("500"));
    start();
    // The program opens the input once start-up is done; a second of it comes before Record.
    QCoreApplication::processEvents();
    capture(8000);
    clock = 5000;
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    capture(8000);
    clock = 6000;
    click(TransportCommand::Stop);
    const QString finalName = QStringLiteral("NEW » 961231235959 µ1500.wav");
    EXPECT_EQ(callFiles(), QStringList{finalName});
    const auto wave = readWave(pathOf(finalName));
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->first, 12000) << "half a second from before the press, and the call";
}

} // namespace
