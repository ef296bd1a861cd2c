// What the transport shows always matches the player: Play and the position controls only
// over an open call, and lblCurrent and the thumb at the position the player holds.
#include "tests/app/transport/transport_fixture.h"

#include <ostream>
#include <string>

namespace {

class Readouts : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        addCall(QStringLiteral("Long» 960717143005 µ120000.wav"), 120000);
        addCall(QStringLiteral("Second» 960718100000 µ30000.wav"), 30000);
        start();
        pick(0);
    }
    QString current() { return panelView(panel()).lblCurrent->text(); }
    int thumb() { return panelView(panel()).sldrPlayback->value(); }
    // The position controls that can be used, by their captions, the slider as "slider".
    QString usablePositionControls()
    {
        QStringList names;
        if (panelView(panel()).sldrPlayback->isEnabled())
            names << QStringLiteral("slider");
        for (CommandButton *button : panelView(panel()).btnSelect)
            if (button->isEnabled())
                names << button->text();
        return names.join(u' ');
    }
};

// ---- nothing open --------------------------------------------------------------------------

class NothingOpen;

struct ClosedCase
{
    const char *name;
    void (NothingOpen::*close)();
};

void PrintTo(const ClosedCase &c, std::ostream *out)
{
    *out << c.name;
}

class NothingOpen : public Readouts, public ::testing::WithParamInterface<ClosedCase>
{
public:
    void closeByRename()
    {
        w().G1()->setCurrentRow(0);
        w().callLog()->CellEdited(0, QStringLiteral("Renamed"));
    }
    void closeByFailedRecord()
    {
        wave.failAlways(wavein::Operation::Open);
        click(TransportCommand::Record);
    }
};

// The player has let go of the call: Play is dimmed and cannot be pressed, and neither the
// slider nor a selection button acts on a call that is not there.
TEST_P(NothingOpen, PlayAndThePositionControlsAreOff)
{
    ASSERT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    (this->*GetParam().close)();
    ASSERT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Record"));
    EXPECT_EQ(shownPicture(panel(), TransportCommand::Play), Shown::Dimmed);
    EXPECT_EQ(usablePositionControls(), QString());
    EXPECT_EQ(thumb(), 0);
    transport().KeyDown(Qt::Key_F8);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen) << "Play has nothing to play";
}

INSTANTIATE_TEST_SUITE_P(Closes, NothingOpen,
                         ::testing::Values(ClosedCase{"Rename", &NothingOpen::closeByRename},
                                           ClosedCase{"RecordThatCouldNotStart",
                                                      &NothingOpen::closeByFailedRecord}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the position read-out -----------------------------------------------------------------

class PositionShown;

struct PositionCase
{
    const char *name;
    void (PositionShown::*act)();
    const char *current;
    int thumb;
};

void PrintTo(const PositionCase &c, std::ostream *out)
{
    *out << c.name;
}

class PositionShown : public Readouts, public ::testing::WithParamInterface<PositionCase>
{
public:
    // Before the player's first status tick, which comes 200 ms into the first play, before
    // the slider has ever been touched.
    void playStarted() { click(TransportCommand::Play); }
    void firstTickOfTheFirstPlay()
    {
        click(TransportCommand::Play);
        pass(200);
    }
    void anotherCallOpened()
    {
        playFor(12000);
        pick(1);
    }
    void selectionPlayedToItsEnd()
    {
        panelView(panel()).sldrPlayback->setValue(12000);
        select(SelectButton::SetStart);
        panelView(panel()).sldrPlayback->setValue(99000);
        select(SelectButton::SetEnd);
        panelView(panel()).sldrPlayback->setValue(0);
        select(SelectButton::PlaySelection);
        pass(87000);
    }
    void stopped()
    {
        playFor(12000);
        click(TransportCommand::Stop);
    }
    void pausedBetweenTicks()
    {
        playFor(12100);
        click(TransportCommand::Pause);
        pass(0);
    }
};

TEST_P(PositionShown, IsThePositionThePlayerHolds)
{
    (this->*GetParam().act)();
    EXPECT_EQ(current(), QString::fromLatin1(GetParam().current));
    EXPECT_EQ(thumb(), GetParam().thumb);
    EXPECT_EQ(w().MCI1()->mediaPosition(), GetParam().thumb);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PositionShown,
    ::testing::Values(
        PositionCase{"PlayStarted", &PositionShown::playStarted, "0.0", 0},
        PositionCase{"FirstTickOfTheFirstPlay", &PositionShown::firstTickOfTheFirstPlay, "0.2",
                     200},
        PositionCase{"AnotherCallOpened", &PositionShown::anotherCallOpened, "0.0", 0},
        PositionCase{"SelectionPlayedToItsEnd", &PositionShown::selectionPlayedToItsEnd, "0.0", 0},
        PositionCase{"Stopped", &PositionShown::stopped, "0.0", 0},
        PositionCase{"PausedBetweenTicks", &PositionShown::pausedBetweenTicks, "12.1", 12100}),
    [](const auto &info) { return std::string(info.param.name); });

// A recording has no place in the call that was open: the thumb leaves it when the recording
// starts, and the call recorded opens at its start.
TEST_F(Readouts, TheThumbLeavesTheOldCallWhenARecordingStarts)
{
    panelView(panel()).sldrPlayback->setValue(20000);
    transport().position().sldrPlaybackMouseUp();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_EQ(thumb(), 0);
    capture(8000);
    clock += 1000;
    click(TransportCommand::Stop);
    EXPECT_EQ(thumb(), 0);
    EXPECT_EQ(current(), QStringLiteral("0.0"));
}

} // namespace
