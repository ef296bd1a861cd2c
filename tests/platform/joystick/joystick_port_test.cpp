/*
 * Runs JoystickPort against simulated devices in a temporary folder that takes the place of the
 * device folder. A test plugs a stick in and enables the port, which opens the device; the stick's
 * sender then writes event records, and the port reports presses through buttonPressed and changes
 * of device through deviceChanged. Signal spies collect both. Records are delivered only while the
 * event loop runs, so tests wait on a spy or call processEvents before they judge. A sender can
 * connect only while the port has the device open, which fixes the order of these steps.
 */
#include "platform/joystick/joystick_port.h"
#include "platform/joystick/simulated_joystick.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/joystick.h>

#include <functional>

namespace {

using joystick::JoystickPort;
using joystick::SimulatedJoystick;

// Generous: a deadline for a failing test, not a measure of speed.
constexpr int Deadline = 20000;
// A press sent after what a test sends: the stream keeps its order, so once this one is
// reported, everything before it has been read.
constexpr int Marker = 32;

class JoystickPortTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A joystick at js0 that the port has open and that can send.
    void connectStick()
    {
        // The order counts: the device must be there before the port is enabled, since the path is
        // checked without running the event loop, and the sender needs a reader at the other end.
        ASSERT_TRUE(stick.plugIn());
        port.setEnabled(true);
        ASSERT_EQ(port.devicePath(), stick.path());
        ASSERT_TRUE(stick.connectSender());
    }

    // The presses reported for what send() sends.
    QList<int> pressesFor(const std::function<void()> &send)
    {
        // Presses reported earlier stay in the spy, so only what comes after this position belongs
        // to this call.
        const qsizetype before = presses.size();
        send();
        EXPECT_TRUE(stick.press(Marker));
        // The size check comes first: it keeps last() off an empty list and stops the marker of an
        // earlier call from ending the wait at once. The last press is checked instead of a count,
        // because one wait may bring several. What send() sends must not include the marker's
        // number, or the loop could end too soon.
        while (presses.size() == before || presses.last().at(0).toInt() != Marker) {
            if (!presses.wait(Deadline)) {
                ADD_FAILURE() << "the marker press never arrived";
                break;
            }
        }
        QList<int> numbers;
        for (qsizetype i = before; i < presses.size(); ++i)
            numbers << presses.at(i).at(0).toInt();
        // The marker is taken off only if it arrived; after a timeout the caller gets whatever was
        // reported until then.
        if (!numbers.isEmpty() && numbers.last() == Marker)
            numbers.removeLast();
        return numbers;
    }

    bool waitForDevice(const QString &path)
    {
        // The path is checked before waiting, since the signal may already have come, in which
        // case no further one would. Each wait has the full deadline to itself.
        while (port.devicePath() != path) {
            if (!devices.wait(Deadline))
                return false;
        }
        return true;
    }

    // The order of these members matters: the stick and the port take the folder's path, and the
    // spies take the port's address. They are destroyed in reverse, so the folder is removed last,
    // after everything that uses it.
    QTemporaryDir dir;
    SimulatedJoystick stick{dir.path()};
    JoystickPort port{dir.path()};
    QSignalSpy presses{&port, &JoystickPort::buttonPressed};
    QSignalSpy devices{&port, &JoystickPort::deviceChanged};
};

struct Sequence
{
    const char *what;
    std::function<void(SimulatedJoystick &)> send;
    QList<int> presses;
};

class JoystickEvents : public JoystickPortTest, public ::testing::WithParamInterface<Sequence>
{
};

TEST_P(JoystickEvents, OnlyPressesAreReportedNumberedFromOne)
{
    connectStick();
    // Comparing the whole list catches extra reports as well as missing ones, since all that came
    // before the marker is in it.
    EXPECT_EQ(pressesFor([&] { GetParam().send(stick); }), GetParam().presses);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, JoystickEvents,
    ::testing::Values(Sequence{"one_press", [](SimulatedJoystick &s) { s.press(1); }, {1}},
                      Sequence{"each_trigger",
                               [](SimulatedJoystick &s) {
                                   for (int b : {1, 2, 3, 4})
                                       s.press(b);
                               },
                               {1, 2, 3, 4}},
                      Sequence{"press_and_release",
                               [](SimulatedJoystick &s) {
                                   s.press(3);
                                   s.release(3);
                                   s.press(2);
                                   s.release(2);
                               },
                               {3, 2}},
                      Sequence{"releases_alone",
                               [](SimulatedJoystick &s) {
                                   s.release(1);
                                   s.release(4);
                               },
                               {}},
                      Sequence{"initial_state_even_with_buttons_down",
                               [](SimulatedJoystick &s) {
                                   // The kernel's joystick driver begins each stream with events
                                   // flagged JS_EVENT_INIT that describe the present state. A
                                   // button already held down then looks like a press but for that
                                   // flag, and must not be reported.
                                   s.sendInitialState(4, 2, {1, 3});
                               },
                               {}},
                      Sequence{"axis_moves",
                               [](SimulatedJoystick &s) {
                                   s.moveAxis(0, 32767);
                                   s.moveAxis(1, -32767);
                                   // A value of 1 on axis 0 differs from a press of the first
                                   // button only in the event's type, so a reader that looked at
                                   // number and value alone would report 1 here.
                                   s.moveAxis(0, 1);
                               },
                               {}},
                      Sequence{"kernel_numbers_from_zero",
                               [](SimulatedJoystick &s) {
                                   s.send(JS_EVENT_BUTTON, 0, 1);
                                   // The kernel counts buttons from 0 and the port from 1, so
                                   // number 4 is reported as 5.
                                   s.send(JS_EVENT_BUTTON, 4, 1);
                               },
                               {1, 5}},
                      Sequence{"record_in_pieces",
                               [](SimulatedJoystick &s) {
                                   const QByteArray r =
                                       SimulatedJoystick::record(JS_EVENT_BUTTON, 2, 1, 7);
                                   // A js_event is eight bytes long. If a read brings only the
                                   // first three, they have to be kept until the rest arrives;
                                   // dropping them would put every later record out of step.
                                   // Button index 2 is then reported as 3.
                                   s.sendBytes(r.first(3));
                                   s.sendBytes(r.sliced(3));
                               },
                               {3}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(JoystickPortTest, APortNeverEnabledOpensNothing)
{
    ASSERT_TRUE(stick.plugIn());
    // Gives the port a chance to open the device wrongly before the checks; without it they would
    // prove less.
    QCoreApplication::processEvents();
    EXPECT_TRUE(port.devicePath().isEmpty());
    EXPECT_FALSE(stick.connectSender()) << "nobody reads the device";
}

TEST_F(JoystickPortTest, DisabledReportsNothingAndForgetsWhatWasPressedMeanwhile)
{
    connectStick();
    EXPECT_EQ(pressesFor([&] { stick.press(1); }), QList<int>{1});

    port.setEnabled(false);
    // The sends still succeed, so the device stays open while the port is disabled and these
    // presses do reach it.
    EXPECT_TRUE(stick.press(2));
    EXPECT_TRUE(stick.press(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(presses.size(), 2) << "only 1 and the marker so far";

    port.setEnabled(true);
    // Presses 2 and 3 must be dropped, not reported late: had they been kept, they would come
    // before 4 in this list.
    EXPECT_EQ(pressesFor([&] { stick.press(4); }), QList<int>{4});
}

TEST_F(JoystickPortTest, AHandlerThatDisablesThePortGetsNoFurtherPresses)
{
    connectStick();
    QList<int> handled;
    // Disabling from inside the handler happens while the port is still working through its
    // records, so the port has to notice it between one record and the next.
    QObject::connect(&port, &JoystickPort::buttonPressed, &port, [&](int button) {
        handled << button;
        port.setEnabled(false);
    });
    // Both in one write, so both are queued when the first is handled.
    ASSERT_TRUE(stick.sendBytes(SimulatedJoystick::record(JS_EVENT_BUTTON, 0, 1, 1) +
                                SimulatedJoystick::record(JS_EVENT_BUTTON, 1, 1, 2)));
    ASSERT_TRUE(presses.wait(Deadline));
    // Lets a wrongly kept second press come out, which would add 2 to the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, QList<int>{1});
}

TEST_F(JoystickPortTest, TheFirstDeviceOfTheFolderIsTaken)
{
    // Devices are ordered by number, not as text, where js10 would come before js2. The mouse and
    // event nodes are passed over for their names, and js1, though lower than js2, because it is a
    // folder.
    SimulatedJoystick js10(dir.path(), QStringLiteral("js10"));
    SimulatedJoystick js2(dir.path(), QStringLiteral("js2"));
    SimulatedJoystick mouse(dir.path(), QStringLiteral("mouse0"));
    SimulatedJoystick event(dir.path(), QStringLiteral("event1"));
    for (SimulatedJoystick *s : {&js10, &js2, &mouse, &event})
        ASSERT_TRUE(s->plugIn());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("js1")));
    port.setEnabled(true);
    EXPECT_EQ(port.devicePath(), js2.path());
}

TEST_F(JoystickPortTest, AJoystickPluggedInLaterIsPickedUp)
{
    port.setEnabled(true);
    EXPECT_TRUE(port.devicePath().isEmpty());
    ASSERT_TRUE(stick.plugIn());
    ASSERT_TRUE(waitForDevice(stick.path()));
    ASSERT_TRUE(stick.connectSender());
    EXPECT_EQ(pressesFor([&] { stick.press(2); }), QList<int>{2});
}

// The folder itself may come later (these machines have no /dev/input until a device comes);
// then only looking again finds the joystick.
TEST_F(JoystickPortTest, AFolderThatAppearsLaterIsLookedInAgain)
{
    const QString folder = dir.filePath(QStringLiteral("input"));
    JoystickPort later(folder);
    // A short interval keeps the test from waiting for the port's own, and has to be set before
    // the port starts looking.
    later.setRetryInterval(20);
    QSignalSpy changed(&later, &JoystickPort::deviceChanged);
    later.setEnabled(true);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("input")));
    SimulatedJoystick s(folder);
    ASSERT_TRUE(s.plugIn());
    // The port may look several times before the device is there, so the loop asks for the path
    // itself and not for one signal.
    while (later.devicePath().isEmpty())
        ASSERT_TRUE(changed.wait(Deadline));
    EXPECT_EQ(later.devicePath(), s.path());
}

TEST_F(JoystickPortTest, AnUnpluggedJoystickIsLetGoAndAnotherPickedUp)
{
    connectStick();
    stick.unplug();
    ASSERT_TRUE(waitForDevice(QString()));
    // Losing the device doesn't disable the port; it goes on looking, which is how js1 is found
    // below without another setEnabled.
    EXPECT_TRUE(port.isEnabled());
    EXPECT_EQ(devices.last().at(0).toString(), QString());

    SimulatedJoystick again(dir.path(), QStringLiteral("js1"));
    ASSERT_TRUE(again.plugIn());
    ASSERT_TRUE(waitForDevice(again.path()));
    ASSERT_TRUE(again.connectSender());
    // pressesFor would send its marker through the unplugged stick, so this press is sent and
    // awaited directly.
    ASSERT_TRUE(again.press(3));
    ASSERT_TRUE(presses.wait(Deadline));
    EXPECT_EQ(presses.last().at(0).toInt(), 3);
}

TEST_F(JoystickPortTest, AJoystickUnpluggedWhileDisabledIsLetGoOnceEnabled)
{
    connectStick();
    port.setEnabled(false);
    stick.unplug();
    port.setEnabled(true);
    // The loss happened while the port was disabled, so it shows only from here on. An empty path
    // means that no device is open.
    ASSERT_TRUE(waitForDevice(QString()));
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(JoystickPortTest, ADisabledPortDoesNotLookForAJoystick)
{
    port.setEnabled(true);
    port.setEnabled(false);
    ASSERT_TRUE(stick.plugIn());
    // Even a direct request to look again does nothing while the port is disabled.
    port.rescan();
    QCoreApplication::processEvents();
    EXPECT_TRUE(port.devicePath().isEmpty());
    // Not one change of device was signalled, so the stick wasn't opened and let go again in
    // between.
    EXPECT_TRUE(devices.isEmpty());
}

} // namespace
