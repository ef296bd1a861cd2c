// The playback position and the selection: the slider's mouse and scroll, the player's status
// ticks and completion reports, and the five selection buttons.
#include "app/format_seconds.h"
#include "tests/app/transport/transport_fixture.h"

#include <QStyle>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// Each test starts with the long call open and stopped at 0 and a 30 s call in the row below.
// Slider values are milliseconds, so 31000 reads "31.0".
class Position : public TransportTest
{
protected:
    // The order of the two calls matters: the tests take row 0 for the 60 s call and row 1 for
    // "Second", which is there to be switched to.
    void SetUp() override
    {
        TransportTest::SetUp();
        addLongCall();
        addCall(QStringLiteral("Second» 960718100000 µ30000.wav"), 30000);
        start();
        pick(0);
    }
    SelectionSlider &slider() { return *panelView(panel()).sldrPlayback; }
    QString current() { return panelView(panel()).lblCurrent->text(); }
    QString selection() { return panelView(panel()).lblSelection->text(); }
    // The row is not checked here, so it must be one the list holds.
    const CallEntry &entry(int row) { return w().callLog()->callList()[std::size_t(row)]; }
    void press() { QTest::mousePress(&slider(), Qt::LeftButton, {}, thumbPoint()); }
    // The point is worked out afresh, so after a setValue the release lands on the thumb's new
    // place, not where the press was.
    void release() { QTest::mouseRelease(&slider(), Qt::LeftButton, {}, thumbPoint()); }
    // Value 30000 of 60000 on a slider 300 wide gives x 150. At value 0 the x of 0 is moved to 8,
    // so the click falls on the thumb and not on the very edge. The slider must be at least 16
    // wide, or the bounds of std::clamp cross.
    QPoint thumbPoint()
    {
        const int x = QStyle::sliderPositionFromValue(slider().minimum(), slider().maximum(),
                                                      slider().value(), slider().width());
        return QPoint(std::clamp(x, 8, slider().width() - 8), slider().height() / 2);
    }
};

// Holding the thumb during a play: no tick moves it; letting go goes on from there, and the
// report of the play the seek cut short is passed over, so the look stays that of playing.
TEST_F(Position, ASeekDuringAPlayGoesOnFromTheThumb)
{
    playFor(12000);
    press();
    EXPECT_EQ(w().MCI1()->statusInterval(), 0);
    const int held = slider().value();
    pass(2000);
    EXPECT_EQ(slider().value(), held) << "the thumb does not jump back while held";
    slider().setValue(30000); // dragged there
    release();
    EXPECT_EQ(w().MCI1()->statusInterval(), 200);
    EXPECT_TRUE(transport().position().passesOverSeekReport());
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 30000);
    pass(0);
    EXPECT_FALSE(transport().position().passesOverSeekReport());
    EXPECT_EQ(enabledButtons(), PlayLook);
    pass(1000);
    EXPECT_EQ(slider().value(), 31000);
    EXPECT_EQ(current(), QStringLiteral("31.0"));
}

// Let go while stopped: nothing plays, and the next Play starts from the thumb.
TEST_F(Position, ReleasedWhileStoppedTheNextPlayStartsThere)
{
    press();
    slider().setValue(20000);
    release();
    pass(0);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    EXPECT_FALSE(transport().position().passesOverSeekReport());
    click(TransportCommand::Play);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 20000);
}

// A thumb moved with the keyboard only shows where it is; the player stays where it stood.
TEST_F(Position, AThumbMovedByKeyOnlyMovesTheReadOut)
{
    slider().setPageStep(5000);
    QTest::keyClick(&slider(), Qt::Key_PageUp);
    EXPECT_EQ(slider().value(), 5000);
    EXPECT_EQ(current(), QStringLiteral("5.0"));
    click(TransportCommand::Play);
    // Only letting go of the mouse seeks, so Play starts at 0 although the thumb stands at 5000.
    EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
}

TEST_F(Position, StatusTicksMoveTheThumbOnlyWhilePlaying)
{
    w().MCI1()->setStatusInterval(200);
    panelView(panel()).lblCurrent->setText(QStringLiteral("before"));
    pass(1000);
    EXPECT_EQ(current(), QStringLiteral("before")) << "stopped: no tick shows anything";
    click(TransportCommand::Play);
    // 1400 is the seventh tick at 200 ms; at the default 1000 ms the read-out would still say 1.0.
    pass(1400);
    EXPECT_EQ(current(), QStringLiteral("1.4"));
    EXPECT_EQ(slider().value(), 1400);
}

// What a completion report leaves: the play going on, the stopped look at the start of the call
// (it ran to its end), or the stopped look where it was last heard (the output gave out).
enum class After { PlaysOn, EndsAtTheStart, StopsWhereHeard };

struct DoneCase
{
    const char *name;
    bool seekFlag;
    bool commandFlag;
    int code;
    bool seekAfter;
    bool commandAfter;
    After after;
};

// GoogleTest finds this by the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const DoneCase &c, std::ostream *out)
{
    *out << c.name;
}

class CommandDone : public Position, public ::testing::WithParamInterface<DoneCase>
{
};

// Each report clears one flag, the seek's first, whatever its code; with both clear, a play
// that ran to its end brings the stopped look and the start back, lblCurrent with it, and one
// the output gave out brings the stopped look where it was heard last, and says why.
TEST_P(CommandDone, ClearsOneFlagOrEndsPlayback)
{
    const DoneCase &c = GetParam();
    playFor(12000);
    ASSERT_FALSE(transport().position().passesOverSeekReport());
    ASSERT_FALSE(transport().position().passesOverCommandReport());
    if (c.seekFlag)
        transport().position().playCutShortBySeek();
    if (c.commandFlag)
        transport().position().playCutShortByCommand();
    transport().position().CommandDone(c.code);
    EXPECT_EQ(transport().position().passesOverSeekReport(), c.seekAfter);
    EXPECT_EQ(transport().position().passesOverCommandReport(), c.commandAfter);
    const int at = c.after == After::EndsAtTheStart ? 0 : 12000;
    EXPECT_EQ(enabledButtons(), c.after == After::PlaysOn ? PlayLook : StopLook);
    EXPECT_EQ(slider().value(), at);
    EXPECT_EQ(w().MCI1()->mediaPosition(), at);
    EXPECT_EQ(current(), FormatSeconds(at));
    EXPECT_EQ(shown.size(), c.after == After::StopsWhereHeard ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, CommandDone,
    ::testing::Values(DoneCase{"Completed", false, false, 1, false, false, After::EndsAtTheStart},
                      DoneCase{"Aborted", false, false, 4, false, false, After::PlaysOn},
                      DoneCase{"Superseded", false, false, 2, false, false, After::PlaysOn},
                      DoneCase{"Failed", false, false, 8, false, false, After::StopsWhereHeard},
                      DoneCase{"AfterSeek", true, false, 1, false, false, After::PlaysOn},
                      DoneCase{"AfterSeekFailed", true, false, 8, false, false, After::PlaysOn},
                      DoneCase{"AfterCommand", false, true, 1, false, false, After::PlaysOn},
                      DoneCase{"AfterCommandAnyCode", false, true, 4, false, false, After::PlaysOn},
                      DoneCase{"BothSeekFirst", true, true, 1, false, true, After::PlaysOn}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the selection ------------------------------------------------------------------------

struct MarkCase
{
    const char *name;
    int key;
    int start;
    int end;
};

void PrintTo(const MarkCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarkedWhilePlaying : public Position, public ::testing::WithParamInterface<MarkCase>
{
};

// F1 and F5 during a play mark what is heard at the press, not where the last status tick left
// the thumb; the thumb and the read-out go there with the mark.
TEST_P(MarkedWhilePlaying, TakesThePositionHeardAtThePress)
{
    const MarkCase &c = GetParam();
    click(TransportCommand::Play);
    pass(2100); // the last tick came at 2.0 s
    transport().KeyDown(c.key);
    EXPECT_EQ(entry(0).SelectionStart, c.start);
    EXPECT_EQ(entry(0).SelectionEnd, c.end);
    EXPECT_EQ(slider().selStart(), c.start);
    EXPECT_EQ(slider().selLength(), c.end - c.start);
    EXPECT_EQ(slider().value(), 2100);
    EXPECT_EQ(current(), QStringLiteral("2.1"));
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing) << "the play goes on";
}

INSTANTIATE_TEST_SUITE_P(Keys, MarkedWhilePlaying,
                         ::testing::Values(MarkCase{"SetStart", Qt::Key_F1, 2100, 60000},
                                           MarkCase{"SetEnd", Qt::Key_F5, 0, 2100}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Position, SetStartAndSetEndSelectAndPlaySelectionPlaysIt)
{
    slider().setValue(12000);
    select(SelectButton::SetStart);
    slider().setValue(47500);
    select(SelectButton::SetEnd);
    // 47500 - 12000 = 35500 ms.
    EXPECT_EQ(selection(), QStringLiteral("35.5"));
    EXPECT_EQ(slider().selStart(), 12000);
    EXPECT_EQ(slider().selLength(), 35500);
    EXPECT_EQ(entry(0).SelectionStart, 12000);
    EXPECT_EQ(entry(0).SelectionEnd, 47500);

    select(SelectButton::PlaySelection);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 12000);
    EXPECT_EQ(enabledButtons(), PlayLook);
    pass(35500);
    // At 8000 Hz a millisecond is 8 samples, so 284000 in all. The stopped look below shows that
    // the play ended at 47500 and did not run on.
    EXPECT_EQ(output.heardSamples().size(), 35500u * 8);
    EXPECT_EQ(enabledButtons(), StopLook);
    // The thumb returns to the start of the call, not of the selection.
    EXPECT_EQ(slider().value(), 0);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
}

TEST_F(Position, NoneThenPlaySelectionPlaysNothing)
{
    select(SelectButton::None);
    EXPECT_EQ(selection(), QStringLiteral("0.0"));
    EXPECT_EQ(slider().selStart(), 0);
    EXPECT_EQ(slider().selLength(), 0);
    EXPECT_EQ(entry(0).SelectionEnd, 0);
    // Counting voices also catches a play that starts and ends at once, which the buttons alone
    // would not show.
    const int voices = output.startedVoices();
    select(SelectButton::PlaySelection);
    EXPECT_EQ(enabledButtons(), StopLook);
    pass(0);
    EXPECT_EQ(output.startedVoices(), voices);
    EXPECT_EQ(enabledButtons(), StopLook);
    EXPECT_EQ(selection(), QStringLiteral("0.0"));
}

TEST_F(Position, AllSelectsTheWholeCall)
{
    // A call just opened is already selected whole, so it is cleared first to give All something
    // to change.
    select(SelectButton::None);
    select(SelectButton::All);
    EXPECT_EQ(selection(), panelView(panel()).lblTotal->text());
    EXPECT_EQ(selection(), QStringLiteral("60.0"));
    EXPECT_EQ(slider().selStart(), 0);
    EXPECT_EQ(slider().selLength(), 60000);
    EXPECT_EQ(entry(0).SelectionStart, 0);
    EXPECT_EQ(entry(0).SelectionEnd, 60000);
}

TEST_F(Position, ASelectionIsKeptAcrossSwitchingCalls)
{
    slider().setValue(12000);
    select(SelectButton::SetStart);
    slider().setValue(47500);
    select(SelectButton::SetEnd);
    // Opening the other call overwrites the slider and the read-out, so what pick(0) brings back
    // must come from the call's own entry.
    pick(1);
    EXPECT_EQ(selection(), QStringLiteral("30.0")) << "the other call, first opened, is whole";
    pick(0);
    EXPECT_EQ(selection(), QStringLiteral("35.5"));
    EXPECT_EQ(slider().selStart(), 12000);
    EXPECT_EQ(slider().selLength(), 35500);
}

// An end before the start is kept in the call, though the slider refuses to draw it; such a
// selection plays nothing.
TEST_F(Position, AnEndBeforeTheStartIsKeptAndPlaysNothing)
{
    slider().setValue(47500);
    select(SelectButton::SetStart);
    // SetStart alone leaves the end at 60000: 60000 - 47500 = 12500. The slider and the read-out
    // keep this figure when the end before the start is refused.
    ASSERT_EQ(selection(), QStringLiteral("12.5"));
    slider().setValue(12000);
    select(SelectButton::SetEnd);
    EXPECT_EQ(entry(0).SelectionEnd, 12000);
    EXPECT_EQ(slider().selLength(), 12500);
    EXPECT_EQ(selection(), QStringLiteral("12.5"));
    const int voices = output.startedVoices();
    select(SelectButton::PlaySelection);
    pass(0);
    EXPECT_EQ(output.startedVoices(), voices);
    EXPECT_EQ(enabledButtons(), StopLook);
}

} // namespace
