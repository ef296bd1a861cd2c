/*
 * Runs a JoystickHost against a simulated stick that shares its temporary folder, recording
 * buttonPressed with a signal spy. In the simulated cases the stick is plugged in before the host
 * is enabled, and the sender connects after that. The last case uses the default folder instead.
 */
#include "app/hosts/joystick_host.h"
#include "platform/joystick/simulated_joystick.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A deadline for a failing test, not a measure of speed.
constexpr int Deadline = 20000;

TEST(JoystickHost, RaisesOneEventPerPressWithTheButtonNumber)
{
    QTemporaryDir dir;
    joystick::SimulatedJoystick stick(dir.path());
    ASSERT_TRUE(stick.plugIn());
    JoystickHost joystk1(dir.path());
    QSignalSpy events(&joystk1, &JoystickHost::buttonPressed);
    joystk1.setEnabled(true);
    ASSERT_TRUE(joystk1.isEnabled());
    ASSERT_TRUE(stick.connectSender());

    stick.sendInitialState(4, 2);
    // The unsorted order shows that events keep press order, and four releases must add no
    // entries.
    for (int button : {4, 1, 3, 2}) {
        stick.press(button);
        stick.release(button);
    }
    // A wait returns after one new emission, so the loop rechecks the total; signals already
    // recorded need no wait.
    while (events.size() < 4)
        ASSERT_TRUE(events.wait(Deadline));
    QList<int> buttons;
    for (const QList<QVariant> &event : events)
        buttons << event.at(0).toInt();
    EXPECT_EQ(buttons, (QList<int>{4, 1, 3, 2}));
}

TEST(JoystickHost, DisabledRaisesNothing)
{
    QTemporaryDir dir;
    joystick::SimulatedJoystick stick(dir.path());
    ASSERT_TRUE(stick.plugIn());
    JoystickHost joystk1(dir.path());
    QSignalSpy events(&joystk1, &JoystickHost::buttonPressed);
    joystk1.setEnabled(true);
    ASSERT_TRUE(stick.connectSender());
    joystk1.setEnabled(false);
    EXPECT_FALSE(joystk1.isEnabled());
    stick.press(1);
    QCoreApplication::processEvents();
    joystk1.setEnabled(true);
    stick.press(2);
    ASSERT_TRUE(events.wait(Deadline));
    // Gives a late event for button 1 a chance to arrive before the count.
    QCoreApplication::processEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).at(0).toInt(), 2) << "the press made while disabled never acts";
}

TEST(JoystickHost, ReadsTheKernelsJoystickFolderAndBearsItsAbsence)
{
    JoystickHost joystk1;
    EXPECT_EQ(joystk1.port().deviceFolder(), QStringLiteral("/dev/input"));
    // No event count is checked, since the result must not depend on the machine's devices.
    joystk1.setEnabled(true);
    QCoreApplication::processEvents();
    joystk1.setEnabled(false);
    EXPECT_FALSE(joystk1.isEnabled());
}

} // namespace
