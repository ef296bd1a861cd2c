// The Play and Record buttons blinking: the phase in the Tag, the pictures, and what the looks
// do to a blink under way.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"
#include "tests/app/transport/shown_picture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

struct Blinker
{
    const char *name;
    TransportCommand button;
    const char *mode;
    // Pointers to members let one test body drive either button: the tick is called on the panel,
    // and the timer is read from its PanelView.
    void (TransportPanel::*tick)();
    QTimer *PanelView::*timer;
};

void PrintTo(const Blinker &b, std::ostream *out)
{
    *out << b.name;
}

const Blinker Blinkers[] = {
    {"Play", TransportCommand::Play, "PLAY", &TransportPanel::playBlinkTick,
     &PanelView::tmrPlayBlink},
    {"Record", TransportCommand::Record, "RECORD", &TransportPanel::recordBlinkTick,
     &PanelView::tmrRecordBlink},
};

class Blinking : public ::testing::TestWithParam<Blinker>
{
protected:
    void SetUp() override
    {
        // The looks are told of a player that is open and stopped.
        panel.setPlayerModeReader([] { return std::optional(PlayerMode::Stopped); });
    }

    CommandButton *button() { return panelView(panel).btnCommand[GetParam().button]; }
    void tick() { (panel.*GetParam().tick)(); }
    QTimer *timer() { return panelView(panel).*GetParam().timer; }

    TransportPanel panel;
};

// The tag holds which picture was shown last: "1" for dimmed, anything else for lit. It starts
// empty, so the first tick dims; the second finds "1" and lights, leaving "0"; the third dims
// again.
TEST_P(Blinking, AlternatesDimmedAndLitStartingDimmed)
{
    SetTransportMode(panel, QString::fromLatin1(GetParam().mode));
    ASSERT_EQ(button()->tag(), QString());

    tick();
    EXPECT_EQ(shownPicture(panel, GetParam().button), Shown::Dimmed);
    EXPECT_EQ(button()->tag(), QStringLiteral("1"));
    tick();
    EXPECT_EQ(shownPicture(panel, GetParam().button), Shown::Lit);
    EXPECT_EQ(button()->tag(), QStringLiteral("0"));
    tick();
    EXPECT_EQ(shownPicture(panel, GetParam().button), Shown::Dimmed);
    EXPECT_EQ(button()->tag(), QStringLiteral("1"));
}

TEST_P(Blinking, AnyTagButOneCountsAsLitShownLast)
{
    // "01" and " 1" would equal 1 if read as numbers; as text they do not match, so the tick must
    // dim. The tag is set anew each round because the tick before left "1".
    for (const QString &tag : {QStringLiteral("x"), QStringLiteral("01"), QStringLiteral(" 1")}) {
        button()->setTag(tag);
        tick();
        EXPECT_EQ(shownPicture(panel, GetParam().button), Shown::Dimmed) << tag.toStdString();
        EXPECT_EQ(button()->tag(), QStringLiteral("1"));
    }
}

TEST_P(Blinking, NeverChangesTheEnabledState)
{
    // Two ticks for each state, so both the dimming and the lighting tick are seen to leave it
    // alone.
    for (const bool enabled : {true, false}) {
        button()->setEnabled(enabled);
        tick();
        EXPECT_EQ(button()->isEnabled(), enabled);
        tick();
        EXPECT_EQ(button()->isEnabled(), enabled);
    }
}

TEST_P(Blinking, ItsTimerTicksEvery200Ms)
{
    EXPECT_EQ(timer()->interval(), 200);
    EXPECT_FALSE(timer()->isActive()) << "stopped until a look starts it";
    SetTransportMode(panel, QString::fromLatin1(GetParam().mode));
    ASSERT_TRUE(timer()->isActive());

    // Only that the timer drives the tick; how soon is not for a test to judge.
    const QDeadlineTimer limit(10000);
    // The timer fires only while events are processed. The loop stops once a tag is set, as a
    // second tick would turn "1" into "0", and it gives up after 10 seconds if no tick comes.
    while (button()->tag().isEmpty() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(button()->tag(), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, Blinking, ::testing::ValuesIn(Blinkers),
                         [](const auto &info) { return std::string(info.param.name); });

class BlinkAndLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setPlayerModeReader([] { return std::optional(PlayerMode::Stopped); });
    }

    CommandButton *play() { return panelView(panel).btnCommand[TransportCommand::Play]; }
    CommandButton *record() { return panelView(panel).btnCommand[TransportCommand::Record]; }

    TransportPanel panel;
};

// PAUSE comes first because it enables Play. The tick dims the button and sets the tag; the second
// PLAY must leave both picture and tag alone, so the next tick lights it instead of dimming it
// again.
TEST_F(BlinkAndLook, PlayTwiceKeepsBlinkingInPhase)
{
    SetTransportMode(panel, QStringLiteral("PAUSE"));
    SetTransportMode(panel, QStringLiteral("PLAY"));
    panel.playBlinkTick();
    SetTransportMode(panel, QStringLiteral("PLAY"));

    EXPECT_TRUE(panelView(panel).tmrPlayBlink->isActive());
    EXPECT_TRUE(play()->isEnabled()) << "as PAUSE left it";
    EXPECT_EQ(shownPicture(panel, TransportCommand::Play), Shown::Dimmed);
    panel.playBlinkTick();
    EXPECT_EQ(shownPicture(panel, TransportCommand::Play), Shown::Lit);
}

// STOP with no call open disables Play, PLAY does not enable it again, and the tick still changes
// the picture: blinking does not depend on the button being enabled.
TEST_F(BlinkAndLook, PlayAfterStopWithNothingOpenBlinksADisabledButton)
{
    panel.setPlayerModeReader([] { return std::optional(PlayerMode::NotOpen); });
    SetTransportMode(panel, QStringLiteral("STOP"));
    SetTransportMode(panel, QStringLiteral("PLAY"));
    panel.playBlinkTick();
    EXPECT_FALSE(play()->isEnabled());
    EXPECT_EQ(shownPicture(panel, TransportCommand::Play), Shown::Dimmed);
}

// The mode names are in lower case here, as SetTransportMode() takes them in either case. The tick
// dims Play first, so that PAUSE has a picture to put right.
TEST_F(BlinkAndLook, PauseAfterPlayStopsTheBlinkLit)
{
    SetTransportMode(panel, QStringLiteral("play"));
    panel.playBlinkTick();
    ASSERT_EQ(shownPicture(panel, TransportCommand::Play), Shown::Dimmed);

    SetTransportMode(panel, QStringLiteral("pause"));
    EXPECT_FALSE(panelView(panel).tmrPlayBlink->isActive());
    EXPECT_EQ(shownPicture(panel, TransportCommand::Play), Shown::Lit);
    EXPECT_TRUE(play()->isEnabled());
}

TEST_F(BlinkAndLook, RecordLeavesStopAsTheOnlyEnabledButtonAndKeepsBlinking)
{
    SetTransportMode(panel, QStringLiteral("RECORD"));
    // An odd number of ticks (dimmed, lit, dimmed), so the picture ends dimmed.
    for (int i = 0; i < 3; ++i)
        panel.recordBlinkTick();

    EXPECT_TRUE(panelView(panel).tmrRecordBlink->isActive());
    EXPECT_EQ(shownPicture(panel, TransportCommand::Record), Shown::Dimmed);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panelView(panel).btnCommand[i]->isEnabled(),
                  TransportCommand(i) == TransportCommand::Stop)
            << i;
}

// STOP sets the picture but not the tag, so the two disagree afterwards: Record is lit while its
// tag is still "1". The next RECORD does not reset the tag either.
TEST_F(BlinkAndLook, StopAfterRecordShowsRecordLitAndKeepsThePhaseInTheTag)
{
    SetTransportMode(panel, QStringLiteral("RECORD"));
    panel.recordBlinkTick();
    SetTransportMode(panel, QStringLiteral("STOP"));

    EXPECT_FALSE(panelView(panel).tmrRecordBlink->isActive());
    EXPECT_FALSE(panelView(panel).tmrPlayBlink->isActive());
    EXPECT_EQ(shownPicture(panel, TransportCommand::Record), Shown::Lit);
    EXPECT_TRUE(record()->isEnabled());
    // The Tag still says dimmed was shown last, so the next recording's first tick lights it.
    EXPECT_EQ(record()->tag(), QStringLiteral("1"));
    SetTransportMode(panel, QStringLiteral("RECORD"));
    panel.recordBlinkTick();
    EXPECT_EQ(shownPicture(panel, TransportCommand::Record), Shown::Lit);
}

} // namespace
