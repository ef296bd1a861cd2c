// Saving a selection as a clip from the main window: the refusals, the clip listed and made
// the current call, the call left as it was, the row menu's entry, a clip dragged out as any
// call, a clip handed over as the options say, a long clip saved while the window goes on
// (recording among it) and cancelled; and a Shift drag on the slider selecting as Set Start and Set
// End do.
#include "app/clip/call_facts_view.h"
#include "app/clip/clip_file.h"
#include "app/clip/clip_saver.h"
#include "app/format_seconds.h"
#include "platform/shape/loudness.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/clip/file_reads.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/sound_server.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// Given to the saver as its clock, so each clip made here carries the stamp 261221100509.
const QDateTime SavedAt{QDate(2026, 12, 21), QTime(10, 5, 9)};
const QString Caller = QStringLiteral("Caller» 960717143005 µ60000.wav");
const QString Second = QStringLiteral("Second» 960718100000 µ30000.wav");

class ClipSaverTest : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        addTone(Caller, 60, 0.1);
        addTone(Second, 30, 0.3);
        addCalls();
        start();
        w().clipSaver()->setClock([] { return SavedAt; });
        w().clipSaver()->setChooser(
            [this](const QString &seconds, const QString &description) -> std::optional<bool> {
                chosen << seconds + u'|' + description;
                return choice;
            });
    }
    // seconds of a tone at `peak`, 8000 Hz, 16 bits, one channel.
    void addTone(const QString &name, int seconds, double peak)
    {
        std::vector<double> samples;
        for (int i = 0; i < seconds * 8000; ++i)
            samples.push_back(peak * std::sin(2 * 3.14159265358979 * 440 * i / 8000.0));
        ASSERT_TRUE(testwave::writeSamples(pathOf(name), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                                           samples));
    }
    // More calls, before the program starts.
    virtual void addCalls() {}
    CallEntry *entry() { return w().callLog()->currentEntry(); }
    void selectFromTo(int startMs, int endMs)
    {
        panelView(panel()).sldrPlayback->setValue(startMs);
        select(SelectButton::SetStart);
        panelView(panel()).sldrPlayback->setValue(endMs);
        select(SelectButton::SetEnd);
    }
    bool saving() { return w().clipSaver()->saving(); }
    // Until the clip started is saved, refused or cancelled, the window going on meanwhile.
    void waitForTheSave()
    {
        ASSERT_TRUE(processEventsUntil([&] { return !saving(); }, 60s));
    }
    void save()
    {
        w().mnuSaveClip()->trigger();
        waitForTheSave();
    }
    QString openCall()
    {
        return w().MCI1()->mode().value_or(PlayerMode::NotOpen) != PlayerMode::NotOpen
                   ? w().MCI1()->fileName()
                   : QString();
    }

    // What the dialog was asked, and what it answers: levelled, as recorded, or none (Cancel).
    QStringList chosen;
    std::optional<bool> choice = false;
};

TEST_F(ClipSaverTest, IsInTheFileMenuWithCtrlS)
{
    EXPECT_EQ(w().mnuSaveClip()->text(), QStringLiteral("&Save Selection as Clip..."));
    EXPECT_EQ(w().mnuSaveClip()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(w().mnuFile()->actions().contains(w().mnuSaveClip()));
}

TEST_F(ClipSaverTest, SavesTheSelectionAsACallListedAndOpened)
{
    pick(0);
    // 2 seconds at 8000 Hz: the dialog is told 2.0, the clip is named µ2000 and its file must hold
    // 16000 frames.
    selectFromTo(12000, 14000);
    const QByteArray before = digest(pathOf(Caller));
    save();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("2.0|Caller clip")});
    const QString clip = QStringLiteral("Caller clip» 261221100509 µ2000.wav");
    // The clip sorts before its call, because the space in "Caller clip»" comes before the » of
    // "Caller»".
    EXPECT_EQ(callFiles(), (QStringList{clip, Caller, Second}));
    EXPECT_EQ(digest(pathOf(Caller)), before) << "the call was changed";
    ASSERT_TRUE(entry());
    EXPECT_EQ(entry()->CallFileName, clip);
    EXPECT_EQ(entry()->LengthMs, 2000);
    // The clip takes the call's place as the open one, and the total beside the slider is now the
    // clip's.
    EXPECT_EQ(openCall(), pathOf(clip));
    EXPECT_EQ(panelView(panel()).lblTotal->text(), QStringLiteral("2.0"));
    EXPECT_EQ(framesOf(pathOf(clip)), 16000);
}

// A clip is a call like any other: its row drags out as its file.
TEST_F(ClipSaverTest, AClipsRowDragsOutAsItsFile)
{
    pick(0);
    selectFromTo(1000, 3000);
    save();
    // No row is picked here: the save has made the clip's row the current one.
    const int row = w().G1()->CurrentRow();
    const std::unique_ptr<QMimeData> data = w().callLog()->callDragData(row);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls()[0],
              QUrl::fromLocalFile(pathOf(QStringLiteral("Caller clip» 261221100509 µ2000.wav"))));
}

TEST_F(ClipSaverTest, CancelSavesNothing)
{
    pick(0);
    selectFromTo(12000, 14000);
    choice = std::nullopt;
    save();
    // The dialog was asked once and refused, which tells a cancel from a save that was turned down
    // earlier.
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(callFiles(), (QStringList{Caller, Second}));
    // The call that was open stays open.
    EXPECT_EQ(openCall(), pathOf(Caller));
}

// Handed over, the clip has its copy in the hand-over folder as well; a copy that cannot be
// written is said, and the clip stays saved, listed and opened.
TEST_F(ClipSaverTest, HandsTheClipOverAsTheOptionsSay)
{
    QTemporaryDir playout;
    const QString clip = QStringLiteral("Caller clip» 261221100509 µ2000.wav");
    w().clipSaver()->setHandOver([&] {
        return HandOverSetting{encoder::Codec::Flac, playout.path()};
    });
    pick(0);
    selectFromTo(12000, 14000);
    save();
    EXPECT_TRUE(shown.empty()) << shown[0].text.toStdString();
    EXPECT_EQ(QDir(playout.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Caller clip» 261221100509 µ2000.flac")});
    EXPECT_EQ(
        readSound(playout.filePath(QStringLiteral("Caller clip» 261221100509 µ2000.flac"))).samples,
        readSound(pathOf(clip)).samples);
    EXPECT_EQ(openCall(), pathOf(clip));
}

TEST_F(ClipSaverTest, ACopyThatCannotBeWrittenIsSaidAndTheClipStays)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    w().clipSaver()->setHandOver([&] { return HandOverSetting{encoder::Codec::Mp3, gone}; });
    pick(0);
    selectFromTo(12000, 14000);
    save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(
        QStringLiteral("The clip was saved, but its copy for the playout system could not be "
                       "written: no file can be made in ") +
        gone))
        << shown[0].text.toStdString();
    const QString clip = QStringLiteral("Caller clip» 261221100509 µ2000.wav");
    EXPECT_EQ(callFiles(), (QStringList{clip, Caller, Second}));
    EXPECT_EQ(openCall(), pathOf(clip));
}

// What stands in the way of a clip.
enum class Situation { NothingOpen, SelectionNone, EndBeforeStart, Recording };

// A situation and the exact message it must bring up.
struct Refusal
{
    const char *name;
    Situation situation;
    const char *text;
};

class ClipSaverRefusals : public ClipSaverTest, public ::testing::WithParamInterface<Refusal>
{
protected:
    // Brings the window into the situation. Nothing may be picked for NothingOpen, since pick()
    // opens the call, so that case leaves first; its label in the switch is there to name every
    // situation.
    void arrange(Situation situation)
    {
        if (situation == Situation::NothingOpen)
            return;
        pick(0);
        switch (situation) {
        case Situation::SelectionNone:
            // The selection has to be taken away on purpose: a call opened with none made yet
            // counts as selected from end to end, as the row menu's test shows with 30.0 for
            // Second.
            select(SelectButton::None);
            break;
        case Situation::EndBeforeStart:
            // Start at 20 s and end at 10 s, which gets the same message as no selection at all.
            selectFromTo(20000, 10000);
            break;
        case Situation::Recording:
            click(TransportCommand::Record);
            ASSERT_TRUE(recording());
            break;
        case Situation::NothingOpen:
            break;
        }
    }
};

const char *const NoSelection =
    "There is no selection to save as a clip. Open a call and select part of it: drag along the "
    "slider with Shift held, or use Set Start and Set End.";

// With nothing open or while recording the menu offers no clip (a screen reader would read
// out a command that can only refuse); the saver refuses all the same when asked.
TEST_P(ClipSaverRefusals, SayWhyAndSaveNothing)
{
    const Situation situation = GetParam().situation;
    arrange(situation);
    EXPECT_EQ(w().mnuSaveClip()->isEnabled(),
              situation != Situation::NothingOpen && situation != Situation::Recording);
    w().clipSaver()->SaveSelectionAsClip();
    waitForTheSave();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ondavox"));
    EXPECT_EQ(shown[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(shown[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(chosen.isEmpty()) << "the dialog was shown";
    QStringList calls = callFiles();
    calls.removeIf([](const QString &name) { return name.startsWith(QStringLiteral("NEW")); });
    EXPECT_EQ(calls, (QStringList{Caller, Second}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipSaverRefusals,
    ::testing::Values(Refusal{"NothingOpen", Situation::NothingOpen, NoSelection},
                      Refusal{"SelectionNone", Situation::SelectionNone, NoSelection},
                      Refusal{"EndBeforeStart", Situation::EndBeforeStart, NoSelection},
                      Refusal{"Recording", Situation::Recording,
                              "A clip cannot be saved while recording is in progress."}),
    [](const auto &info) { return std::string(info.param.name); });

// The row menu's entry works on the row's call: opened first, with its own selection.
TEST_F(ClipSaverTest, TheRowMenusEntryOpensTheRowsCallFirst)
{
    pick(0);
    selectFromTo(12000, 14000);
    w().G1()->setCurrentRow(1);
    w().clipSaver()->SaveCurrentRowAsClip();
    waitForTheSave();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("30.0|Second clip")});
    const QString clip = QStringLiteral("Second clip» 261221100509 µ30000.wav");
    EXPECT_TRUE(callFiles().contains(clip)) << callFiles().join(u'\n').toStdString();
    EXPECT_EQ(openCall(), pathOf(clip));
}

const QString Long = QStringLiteral("Long» 960719090000 µ600000.wav");

// A clip of a ten-minute call, levelled, which takes long enough to be seen saving.
class LongClipTest : public ClipSaverTest
{
protected:
    void addCalls() override { addTone(Long, 600, 0.2); }
    // Opens the long call, all of it selected, to be saved levelled.
    void openLong()
    {
        const CallList &list = w().callLog()->callList();
        const auto at = std::find_if(list.begin(), list.end(),
                                     [](const CallEntry &e) { return e.CallFileName == Long; });
        ASSERT_NE(at, list.end());
        pick(int(at - list.begin()));
        selectFromTo(0, 600000);
        ASSERT_EQ(openCall(), pathOf(Long));
        choice = true;
    }
    QStringList everything() const
    {
        return QDir(callsFolder())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    bool listed(const QString &name)
    {
        const CallList &list = w().callLog()->callList();
        return std::any_of(list.begin(), list.end(),
                           [&](const CallEntry &e) { return e.CallFileName == name; });
    }
    QProgressDialog *progress() { return w().findChild<QProgressDialog *>(); }
};

// The window goes on while the clip is written: Record records at once, the progress is
// shown, and the clip comes out byte for byte as a save straight to the file does; it is
// listed, and left closed, since the recording has the player.
TEST_F(LongClipTest, IsSavedWhileTheWindowGoesOn)
{
    openLong();
    QTemporaryDir elsewhere;
    clip::ClipRequest straight;
    straight.folder = elsewhere.path();
    straight.callPath = pathOf(Long);
    straight.startMs = 0;
    straight.endMs = 600000;
    straight.description = QStringLiteral("Long");
    straight.savedAt = SavedAt;
    straight.level = true;
    const clip::ClipOutcome reference = clip::writeClip(straight);
    ASSERT_TRUE(reference.error.isEmpty()) << reference.error.toStdString();

    w().mnuSaveClip()->trigger();
    ASSERT_TRUE(saving());
    EXPECT_EQ(chosen, QStringList{QStringLiteral("600.0|Long clip")});
    QProgressDialog *dialog = progress();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Saving the clip..."));
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_ShowWithoutActivating))
        << "the window's keys would go to the progress";
    std::vector<int> told;
    QObject::connect(dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged,
                     [&](int percent) { told.push_back(percent); });

    // F11 as the window system delivers it, with the progress up over the window.
    dialog->show();
    ASSERT_TRUE(w().windowHandle());
    QTest::keyClick(w().windowHandle(), Qt::Key_F11);
    EXPECT_TRUE(recording()) << "Record waited for the clip";
    EXPECT_TRUE(saving());
    // One clip at a time.
    EXPECT_FALSE(w().mnuSaveClip()->isEnabled()) << "while recording";
    w().clipSaver()->SaveSelectionAsClip();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("A clip is being saved. Wait for it, or cancel it."));
    EXPECT_EQ(chosen.size(), 1);

    waitForTheSave();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(progress()) << "the progress stays up";
    ASSERT_FALSE(told.empty()) << "no progress was told";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_GT(told.back(), 0);
    EXPECT_LE(told.back(), 100);
    EXPECT_TRUE(callFiles().contains(reference.name)) << callFiles().join(u'\n').toStdString();
    EXPECT_EQ(digest(pathOf(reference.name)), digest(elsewhere.filePath(reference.name)));
    EXPECT_TRUE(listed(reference.name));
    EXPECT_TRUE(recording());
    EXPECT_EQ(openCall(), QString()) << "opened over the recording";
}

// Cancel: nothing in the folder, not even the hidden part, nothing listed, nothing said.
TEST_F(LongClipTest, CancelLeavesNoFileAndNoRow)
{
    openLong();
    const QStringList before = everything();
    w().mnuSaveClip()->trigger();
    ASSERT_TRUE(saving());
    ASSERT_TRUE(progress());
    QPushButton *cancel = progress()->findChild<QPushButton *>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    waitForTheSave();
    EXPECT_TRUE(shown.empty()) << shown[0].text.toStdString();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(w().callLog()->callList().size(), 3u);
    EXPECT_EQ(openCall(), pathOf(Long));

    // And the next clip is saved as ever.
    selectFromTo(1000, 3000);
    save();
    EXPECT_TRUE(listed(QStringLiteral("Long clip» 261221100509 µ2000.wav")));
}

// The call deleted after the operator chose, before its samples were read: said, nothing kept.
TEST_F(ClipSaverTest, ACallGoneBeforeItIsReadIsSaid)
{
    pick(0);
    selectFromTo(12000, 14000);
    w().clipSaver()->setChooser([this](const QString &, const QString &) -> std::optional<bool> {
        EXPECT_TRUE(QFile::remove(pathOf(Caller)));
        return false;
    });
    save();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("The clip could not be saved: the call %1 does not "
                                            "exist.")
                                 .arg(pathOf(Caller)));
    EXPECT_EQ(callFiles(), QStringList{Second});
}

// A Shift drag ends where Set Start and Set End would: the same entry, band and read-out.
TEST_F(ClipSaverTest, AShiftDragSelectsAsSetStartAndSetEndDo)
{
    pick(0);
    // Puts the thumb outside the coming selection, so that a drag that moved it would show at the
    // end.
    panelView(panel()).sldrPlayback->setValue(5000);
    // The signal carries the start and the end in milliseconds, not a length: 47500 - 12000 gives
    // the band of 35500 and the read-out of 35.5.
    emit panelView(panel()).sldrPlayback->SelectionDragged(12000, 47500);
    ASSERT_TRUE(entry());
    EXPECT_EQ(entry()->SelectionStart, 12000);
    EXPECT_EQ(entry()->SelectionEnd, 47500);
    EXPECT_EQ(panelView(panel()).sldrPlayback->selStart(), 12000);
    EXPECT_EQ(panelView(panel()).sldrPlayback->selLength(), 35500);
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("35.5"));
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 5000) << "the thumb moved";

    // Wholly after the old end: the slider refuses the length on the way, not at the end.
    emit panelView(panel()).sldrPlayback->SelectionDragged(50000, 55000);
    EXPECT_EQ(entry()->SelectionStart, 50000);
    EXPECT_EQ(entry()->SelectionEnd, 55000);
    EXPECT_EQ(panelView(panel()).sldrPlayback->selStart(), 50000);
    EXPECT_EQ(panelView(panel()).sldrPlayback->selLength(), 5000);
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("5.0"));

    // Kept with the call, as the buttons' selection is.
    pick(1);
    // Going to the other call and back makes the slider show what was kept in the entry, not what
    // was left on the screen.
    pick(0);
    EXPECT_EQ(panelView(panel()).sldrPlayback->selStart(), 50000);
    EXPECT_EQ(panelView(panel()).lblSelection->text(), QStringLiteral("5.0"));
}

TEST_F(ClipSaverTest, AShiftDragDuringAPlayLeavesThePlayAlone)
{
    pick(0);
    playFor(1000);
    ASSERT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    const int statusInterval = w().MCI1()->statusInterval();
    SelectionSlider *slider = panelView(panel()).sldrPlayback;
    const int middle = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(slider->width() / 4, middle));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, middle));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::ShiftModifier,
                        QPoint(slider->width() / 2, middle));
    pass(200);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    EXPECT_EQ(w().MCI1()->statusInterval(), statusInterval);
    EXPECT_FALSE(transport().position().passesOverSeekReport());
    EXPECT_EQ(enabledButtons(), PlayLook);
    ASSERT_TRUE(entry());
    EXPECT_GT(entry()->SelectionEnd - entry()->SelectionStart, 10000);
}

// The open call's shape and loudness come as they are read, and go when another call opens.
TEST_F(ClipSaverTest, TheOpenCallsShapeAndLoudnessAreShown)
{
    pick(0);
    SelectionSlider &slider = *panelView(panel()).sldrPlayback;
    // The reading runs on after pick() returns, so events are processed until the tooltip is
    // filled, for 10 seconds at most. The shape must be there by then.
    ASSERT_TRUE(
        processEventsUntil([&] { return !panelView(panel()).lblTotal->toolTip().isEmpty(); }, 10s));
    ASSERT_TRUE(slider.callShape());
    EXPECT_EQ(slider.callShape()->frames, 60 * 8000);
    const std::atomic<bool> never{false};
    QString error;
    // The same file measured directly gives the number the tooltip must show, so no loudness is
    // written into the test.
    const std::optional<shape::Loudness> measured =
        shape::measureLoudness(pathOf(Caller), 0, -1, false, never, &error);
    ASSERT_TRUE(measured) << error.toStdString();
    EXPECT_EQ(panelView(panel()).lblTotal->toolTip(), loudnessToolTip(measured->integratedLufs));

    EXPECT_EQ(callFiles(), (QStringList{Caller, Second}))
        << "something was kept in the calls folder";

    pick(1);
    // Checked straight after pick(), before events are processed again: the old shape and tooltip
    // must go at once, not when the new ones arrive.
    EXPECT_FALSE(slider.callShape()) << "the first call's shape stays under the second";
    EXPECT_TRUE(panelView(panel()).lblTotal->toolTip().isEmpty());
    ASSERT_TRUE(
        processEventsUntil([&] { return !panelView(panel()).lblTotal->toolTip().isEmpty(); }, 10s));
    ASSERT_TRUE(slider.callShape());
    // 30 seconds and not 60: the shape is the second call's, not a late one of the first.
    EXPECT_EQ(slider.callShape()->frames, 30 * 8000);
}

TEST(LoudnessToolTip, SaysTheLoudnessOrSilence)
{
    // The expected texts need a decimal point, so the default locale is fixed. It belongs to the
    // whole process and is set to the C locale at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(loudnessToolTip(-23.04), QStringLiteral("Integrated loudness: -23.0 LUFS"));
    // Minus infinity is the reading for silence, and it gets words instead of a number.
    EXPECT_EQ(loudnessToolTip(-HUGE_VAL),
              QStringLiteral("Integrated loudness: silent (below -70 LUFS)"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
