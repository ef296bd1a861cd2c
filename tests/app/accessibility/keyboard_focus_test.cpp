// Every control of the main window within reach of Tab, in the order the operator sees them, and
// the focus shown where it is.
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QApplication>
#include <QTableView>
#include <QTest>

namespace {

// Sends real key events to the shown window and watches where the focus goes, what Space does and
// how a focused control is painted. Each test calls showActive() after start() and before it
// touches the focus, because QApplication::focusWidget() has nothing to return until a window is
// active.
class KeyboardFocus : public TransportTest
{
protected:
    // The controls Tab visits from the grid on, by object name, until it is back at the grid.
    QStringList tabRound()
    {
        // A fixed starting point, so a round does not depend on where the last one or a click left
        // the focus.
        w().G1()->view()->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        // The limit ends the loop if the focus never comes back to the grid; the longest round
        // expected below has 11 stops.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus || focus == w().G1()->view())
                break;
            visited << focus->objectName();
        }
        return visited;
    }
    void showActive()
    {
        w().show();
        QApplication::setActiveWindow(&w());
        // Activation arrives through the event loop, so it has to be waited for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
    }
};

TEST_F(KeyboardFocus, TabReachesEveryEnabledControlFromLeftToRight)
{
    addLongCall();
    start();
    showActive();
    pick(0);
    EXPECT_EQ(tabRound(),
              (QStringList{QStringLiteral("sldrPlayback"), QStringLiteral("btnSelect(1)"),
                           QStringLiteral("btnSelect(3)"), QStringLiteral("btnSelect(0)"),
                           QStringLiteral("btnSelect(4)"), QStringLiteral("btnSelect(2)"),
                           QStringLiteral("btnCommand(2)"), QStringLiteral("btnCommand(5)")}));
    // Playing changes which buttons are enabled: Record drops out of the round, while Rewind,
    // Forward, Pause and Stop join it, making 11 stops instead of 8.
    click(TransportCommand::Play);
    EXPECT_EQ(tabRound(),
              (QStringList{QStringLiteral("sldrPlayback"), QStringLiteral("btnSelect(1)"),
                           QStringLiteral("btnSelect(3)"), QStringLiteral("btnSelect(0)"),
                           QStringLiteral("btnSelect(4)"), QStringLiteral("btnSelect(2)"),
                           QStringLiteral("btnCommand(0)"), QStringLiteral("btnCommand(1)"),
                           QStringLiteral("btnCommand(2)"), QStringLiteral("btnCommand(3)"),
                           QStringLiteral("btnCommand(4)")}));
}

TEST_F(KeyboardFocus, SpaceOnTheFocusedButtonActsAsAClick)
{
    start();
    showActive();
    CommandButton *record = panelView(panel()).btnCommand[TransportCommand::Record];
    record->setFocus(Qt::TabFocusReason);
    QTest::keyClick(record, Qt::Key_Space);
    EXPECT_TRUE(recording());
}

// The focus is painted: a control looks different with it than without it.
TEST_F(KeyboardFocus, TheFocusedControlShowsTheFocus)
{
    addLongCall();
    start();
    showActive();
    pick(0);
    const std::vector<QWidget *> controls = {
        panelView(panel()).sldrPlayback, panelView(panel()).btnSelect[SelectButton::SetStart],
        panelView(panel()).btnCommand[TransportCommand::Play],
        panelView(panel()).btnCommand[TransportCommand::Record]};
    for (QWidget *control : controls) {
        // Moves the focus away before the first picture, so that the two grabs differ in nothing
        // but the focus.
        w().G1()->view()->setFocus(Qt::TabFocusReason);
        const QImage without = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        // Tells a control that refused the focus from one that has it but does not paint it.
        ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
        const QImage with = control->grab().toImage();
        EXPECT_NE(with, without) << control->objectName().toStdString();
    }
}

} // namespace
