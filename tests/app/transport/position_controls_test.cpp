// Switching the slider, the time labels and the selection buttons as a group.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"

#include <gtest/gtest.h>

#include <QList>
#include <QWidget>

namespace {

// gtest builds a new fixture for each test, so each starts with a fresh panel in its start-up
// state.
class PositionControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The range comes first because a Qt slider clamps its value to the range, by default 0 to
        // 99, which would cut 1000 down. It also leaves room for the selection used below, which
        // ends at 12000 + 35500 = 47500.
        panelView(panel).sldrPlayback->setRange(0, 60000);
        panelView(panel).sldrPlayback->setValue(1000);
    }

    // The widgets that must switch together: a control added to the group has to be listed here,
    // or no test will notice it being left out.
    QList<QWidget *> group() const
    {
        QList<QWidget *> widgets{
            panelView(panel).sldrPlayback,       panelView(panel).lblTotal,
            panelView(panel).lblCurrent,         panelView(panel).lblSelection,
            panelView(panel).lblTotalCaption,    panelView(panel).lblCurrentCaption,
            panelView(panel).lblSelectionCaption};
        for (CommandButton *button : panelView(panel).btnSelect)
            widgets << button;
        return widgets;
    }

    // Sets the starting state on the widgets directly, not through EnablePositionControls, so the
    // function under test does not prepare its own test.
    void setGroup(bool on)
    {
        for (QWidget *widget : group())
            widget->setEnabled(on);
    }

    void expectGroup(bool on)
    {
        for (QWidget *widget : group())
            EXPECT_EQ(widget->isEnabled(), on) << widget->objectName().toStdString();
    }

    // A failed ASSERT here leaves only this helper; the test that called it goes on with the
    // failure recorded.
    void select(int start, int length)
    {
        ASSERT_TRUE(panelView(panel).sldrPlayback->setSelStart(start));
        ASSERT_TRUE(panelView(panel).sldrPlayback->setSelLength(length));
    }

    TransportPanel panel;
};

// EnablePositionControls is not called here, so this pins down the state the panel's constructor
// leaves.
TEST_F(PositionControls, AreOffAtStartUp)
{
    expectGroup(false);
    EXPECT_EQ(panelView(panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(panel).sldrPlayback->selLength(), 0);
}

TEST_F(PositionControls, OffSwitchesAllOfThemOffAndClearsTheSelection)
{
    // The group is off at start-up, so it is switched on first to give the call something to
    // change.
    setGroup(true);
    select(12000, 35500);

    EnablePositionControls(panel, 0);
    expectGroup(false);
    EXPECT_EQ(panelView(panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(panel).sldrPlayback->selLength(), 0);
    EXPECT_EQ(panelView(panel).sldrPlayback->value(), 1000)
        << "the thumb is not part of the selection";
}

TEST_F(PositionControls, OnSwitchesAllOfThemOnAndLeavesTheSelection)
{
    // The selection is made while the group is still off, so the call is a real switch to on that
    // must keep it.
    select(12000, 35500);

    EnablePositionControls(panel, 1);
    expectGroup(true);
    EXPECT_EQ(panelView(panel).sldrPlayback->selStart(), 12000);
    EXPECT_EQ(panelView(panel).sldrPlayback->selLength(), 35500);
}

// Off discards the selection for good rather than hiding it until the next On.
TEST_F(PositionControls, OnAfterOffDoesNotBringTheSelectionBack)
{
    select(12000, 35500);
    EnablePositionControls(panel, 0);
    EnablePositionControls(panel, 1);
    EXPECT_EQ(panelView(panel).sldrPlayback->selStart(), 0);
    EXPECT_EQ(panelView(panel).sldrPlayback->selLength(), 0);
}

TEST_F(PositionControls, OtherValuesChangeNothing)
{
    for (const bool on : {true, false}) {
        // Only 0 and 1 may act. -1 would pass for on in a plain non-zero test, and 256, whose low
        // byte is 0, would pass for off if cut to a byte.
        for (const qint16 state : {qint16(2), qint16(-1), qint16(256), qint16(-32768)}) {
            SCOPED_TRACE(testing::Message() << "state " << state << (on ? ", on" : ", off"));
            // Group and selection are set afresh each round, from both on and off, so a wrong
            // switch either way shows and nothing carries over from the round before.
            setGroup(on);
            select(12000, 35500);
            EnablePositionControls(panel, state);
            expectGroup(on);
            EXPECT_EQ(panelView(panel).sldrPlayback->selStart(), 12000);
            EXPECT_EQ(panelView(panel).sldrPlayback->selLength(), 35500);
        }
    }
}

TEST_F(PositionControls, LeaveTheTransportButtonsAlone)
{
    // Takes a snapshot by value, so before keeps the old states while the buttons may change.
    const auto states = [&] {
        QList<bool> enabled;
        for (CommandButton *button : panelView(panel).btnCommand)
            enabled << button->isEnabled();
        return enabled;
    };
    const QList<bool> before = states();
    // On and off are both compared with the same snapshot, so a change made by one cannot be
    // masked by the other undoing it.
    EnablePositionControls(panel, 1);
    EXPECT_EQ(states(), before);
    EnablePositionControls(panel, 0);
    EXPECT_EQ(states(), before);
}

} // namespace
