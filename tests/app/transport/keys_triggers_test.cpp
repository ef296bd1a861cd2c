// The function keys, through the main window's key preview, and the hardware triggers: each
// stands for a click on one button, and clicks only where the look has that button enabled.
#include "app/hosts/joystick_host.h"
#include "app/mainwindow/about_window.h"
#include "app/settings/options_dialog.h"
#include "app/settings/trigger_assignments.h"
#include "platform/joystick/simulated_joystick.h"
#include "tests/app/transport/transport_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Where the transport stands when the key or trigger comes.
enum class State { NoCall, Stopped, Playing, Recording };

// Words for failure messages. The switch has no default case, so a compiler that checks enum
// switches can point here when a state is added.
const char *nameOf(State state)
{
    switch (state) {
    case State::NoCall:
        return "no call open";
    case State::Stopped:
        return "a call open and stopped";
    case State::Playing:
        return "playing";
    case State::Recording:
        return "recording";
    }
    // Reached only by a value outside the enumerators; the return gives the function a result on
    // that path too.
    return "";
}

// A case's name for the test list: what comes, and where the transport stands.
std::string caseName(const char *what, State state)
{
    // Indexed by the enumerator's number, so the order must match State, and a state added there
    // needs its entry here. GoogleTest takes only letters, digits and underscores in a parameter
    // name, which is why the spaced words of nameOf do not serve: F8 while stopped becomes
    // "F8_Stopped".
    static const char *const states[] = {"NoCall", "Stopped", "Playing", "Recording"};
    return std::string(what) + "_" + states[int(state)];
}

// Common ground for keys and triggers: enter() brings the transport to a state by the same clicks
// an operator makes, then the test sends one key or trigger and compares what can be observed. The
// expected numbers in the tables below all follow from the positions enter() sets up.
class KeysAndTriggers : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        addLongCall();
        start();
        // A widget has no windowHandle() until its native window exists, and press() sends its
        // keys to that handle.
        w().show();
    }

    // The call is 60 s long, selected from 5.0 s to 47.5 s, with the thumb at 12.0 s; a play
    // has run from its start to 12.0 s; a recording has taken 0.5 s of audio.
    void enter(State state)
    {
        switch (state) {
        case State::NoCall:
            break;
        case State::Stopped:
            openWithSelection();
            break;
        case State::Playing:
            openWithSelection();
            playFor(12000);
            break;
        case State::Recording:
            click(TransportCommand::Record);
            // 4000 frames at 8000 a second make the half second that Recorded expects as "0.5".
            capture(4000);
            break;
        }
        // No time is let through here: a play left at 12000 must still stand at 12000 when the key
        // comes, or the expected 7000 and 17000 of F6 and F7 would be off.
        pass(0);
    }
    // A key pressed while the main window has the focus, as the window system delivers it.
    void press(int key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(w().windowHandle(), Qt::Key(key), mods);
        pass(0);
    }

    // The window's own table by reference, so that assigning to it in a test changes what the next
    // trigger does.
    TriggerTable &triggers() { return w().TriggerAssignments(); }
};

// ---- keys --------------------------------------------------------------------------------

struct KeyCase
{
    // Goes into the test's name, so it holds no plus sign or space ("AltF1"). Name and state
    // together must be unique in the table, since GoogleTest refuses two parameters of the same
    // name.
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    State state;
    // What follows; none where the key does nothing.
    std::optional<Observed> after;
};

// GoogleTest finds this through the type's namespace and uses it in its messages; without it a
// case would be printed as raw bytes.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name << " with " << nameOf(c.state);
}

class KeyTable : public KeysAndTriggers, public ::testing::WithParamInterface<KeyCase>
{
};

// The look is taken between enter() and the key, so a case without an expected result demands that
// the key left everything observed as it was, and not merely that no play or recording began.
TEST_P(KeyTable, AKeyClicksItsButtonWhenItIsEnabled)
{
    const KeyCase &c = GetParam();
    enter(c.state);
    const Observed before = observe();
    press(c.key, c.mods);
    EXPECT_EQ(observe(), c.after.value_or(before));
}

const Qt::KeyboardModifiers None{};
// While recording, Selection Length belongs to no call and shows nothing.
const Observed RecordingStarted{"Stop", PlayerMode::NotOpen, 0, 0, "", true};
// The thumb goes where the player plays from, whatever moved it before.
const Observed PlayingFromTheStart{PlayLook, PlayerMode::Playing, 0, 0, "42.5", false};
// After a recording of 0.5 s, the new call is open at its start.
const Observed Recorded{StopLook, PlayerMode::Stopped, 0, 0, "0.5", false};

// The results follow from the selection 5.0 to 47.5 s and the thumb at 12.0 s. F1 moves the start
// to the thumb, 47.5 - 12.0 = 35.5; F5 moves the end there, 12.0 - 5.0 = 7.0; F4 takes the whole
// 60.0. F3 plays from the selection's start at 5000, F8 from 0. F6 and F7 step 5000 back and
// forward from 12000, to 7000 and 17000. Alt, Shift and Ctrl make no difference in the rows that
// try them.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    ::testing::Values(
        KeyCase{"Esc", Qt::Key_Escape, None, State::Recording, Recorded},
        KeyCase{"Esc", Qt::Key_Escape, None, State::Playing,
                Observed{StopLook, PlayerMode::Stopped, 0, 0, "42.5", false}},
        KeyCase{"Esc", Qt::Key_Escape, None, State::Stopped, std::nullopt},
        KeyCase{"Esc", Qt::Key_Escape, None, State::NoCall, std::nullopt},
        KeyCase{"F1", Qt::Key_F1, None, State::Stopped,
                Observed{StopLook, PlayerMode::Stopped, 0, 12000, "35.5", false}},
        KeyCase{"AltF1", Qt::Key_F1, Qt::AltModifier, State::Stopped,
                Observed{StopLook, PlayerMode::Stopped, 0, 12000, "35.5", false}},
        KeyCase{"F1", Qt::Key_F1, None, State::Recording, std::nullopt},
        KeyCase{"F1", Qt::Key_F1, None, State::NoCall, std::nullopt},
        KeyCase{"F2", Qt::Key_F2, None, State::Stopped,
                Observed{StopLook, PlayerMode::Stopped, 0, 12000, "0.0", false}},
        KeyCase{"F3", Qt::Key_F3, None, State::Stopped,
                Observed{PlayLook, PlayerMode::Playing, 5000, 5000, "42.5", false}},
        KeyCase{"F3", Qt::Key_F3, None, State::Recording, std::nullopt},
        KeyCase{"F4", Qt::Key_F4, None, State::Stopped,
                Observed{StopLook, PlayerMode::Stopped, 0, 12000, "60.0", false}},
        KeyCase{"F5", Qt::Key_F5, None, State::Stopped,
                Observed{StopLook, PlayerMode::Stopped, 0, 12000, "7.0", false}},
        KeyCase{"F5", Qt::Key_F5, None, State::NoCall, std::nullopt},
        KeyCase{"F6", Qt::Key_F6, None, State::Playing,
                Observed{PlayLook, PlayerMode::Playing, 7000, 7000, "42.5", false}},
        KeyCase{"F6", Qt::Key_F6, None, State::Stopped, std::nullopt},
        KeyCase{"F7", Qt::Key_F7, None, State::Playing,
                Observed{PlayLook, PlayerMode::Playing, 17000, 17000, "42.5", false}},
        KeyCase{"F7", Qt::Key_F7, None, State::Recording, std::nullopt},
        KeyCase{"F8", Qt::Key_F8, None, State::Stopped, PlayingFromTheStart},
        KeyCase{"ShiftF8", Qt::Key_F8, Qt::ShiftModifier, State::Stopped, PlayingFromTheStart},
        KeyCase{"CtrlF8", Qt::Key_F8, Qt::ControlModifier, State::Stopped, PlayingFromTheStart},
        KeyCase{"F8", Qt::Key_F8, None, State::NoCall, std::nullopt},
        KeyCase{"F8", Qt::Key_F8, None, State::Recording, std::nullopt},
        KeyCase{"F9", Qt::Key_F9, None, State::Playing,
                Observed{PauseLook, PlayerMode::Stopped, 12000, 12000, "42.5", false}},
        KeyCase{"F9", Qt::Key_F9, None, State::Stopped, std::nullopt},
        KeyCase{"F10", Qt::Key_F10, None, State::Playing, std::nullopt},
        KeyCase{"F10", Qt::Key_F10, None, State::Stopped, std::nullopt},
        KeyCase{"F11", Qt::Key_F11, None, State::NoCall, RecordingStarted},
        KeyCase{"F11", Qt::Key_F11, None, State::Stopped,
                Observed{"Stop", PlayerMode::NotOpen, 0, 0, "", true}},
        KeyCase{"F11", Qt::Key_F11, None, State::Recording, std::nullopt},
        KeyCase{"F11", Qt::Key_F11, None, State::Playing, std::nullopt},
        KeyCase{"F12", Qt::Key_F12, None, State::Playing, std::nullopt},
        KeyCase{"Space", Qt::Key_Space, None, State::Stopped, std::nullopt},
        KeyCase{"Return", Qt::Key_Return, None, State::Playing, std::nullopt}),
    [](const auto &info) { return caseName(info.param.name, info.param.state); });

// The window hears the key first, and the control with the focus still gets it.
TEST_F(KeysAndTriggers, TheKeyStillReachesTheFocusedControl)
{
    enter(State::Stopped);
    QTableView *grid = w().G1()->view();
    // Focus is given within the active window, so the window is made active first; the assertion
    // below stops the test if the grid did not get it.
    QApplication::setActiveWindow(&w());
    grid->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    int gridHeard = 0;
    struct Listener : QObject
    {
        // Has no value until the test sets it, which must come before the filter is installed.
        int *heard;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // A key click is a press and a release; counting presses alone makes one click count
            // as one.
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F8)
                ++*heard;
            // False lets the event go on to the grid, so listening does not change what is tested.
            return false;
        }
    } listener;
    listener.heard = &gridHeard;
    grid->installEventFilter(&listener);
    press(Qt::Key_F8);
    // Exactly one: the window's preview neither swallows the key nor sends it a second time.
    EXPECT_EQ(gridHeard, 1);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
}

// Esc during a play with a description being edited stops the play, and the editor still
// takes its Esc: the edit is abandoned.
TEST_F(KeysAndTriggers, EscStopsAndStillCancelsAnEdit)
{
    enter(State::Playing);
    QTableView *grid = w().G1()->view();
    grid->edit(grid->model()->index(0, 0));
    // indexWidget() gives the open editor of a cell and null once it is closed, so the same call
    // finds the editor here and proves below that it has gone.
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(0, 0)));
    ASSERT_TRUE(editor);
    editor->setFocus();
    // A text unlike the old one, so that an edit committed instead of dropped would show in the
    // description.
    editor->setText(QStringLiteral("abandoned"));
    press(Qt::Key_Escape);
    EXPECT_EQ(enabledButtons(), StopLook);
    EXPECT_EQ(grid->indexWidget(grid->model()->index(0, 0)), nullptr);
    EXPECT_EQ(w().callLog()->callList()[0].Description(), QStringLiteral("Caller"));
}

// The About window and the Options dialog keep their keys.
TEST_F(KeysAndTriggers, OtherWindowsKeepTheirKeys)
{
    enter(State::Stopped);
    w().mnuAbout()->trigger();
    auto *about = w().findChild<AboutWindow *>();
    ASSERT_TRUE(about);
    ASSERT_TRUE(about->windowHandle());
    // F8 would start a play in this state if the main window heard it, so a player still stopped
    // shows that it did not.
    QTest::keyClick(about->windowHandle(), Qt::Key_F8);
    pass(0);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped) << "F8 in the About window";
    about->close();

    bool seen = false;
    // Queued before the dialog is opened, because trigger() below does not return while the modal
    // dialog runs; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *setup = dynamic_cast<::OptionsDialog *>(QApplication::activeModalWidget());
        // A fatal assertion leaves only the lambda, so the test itself learns through seen whether
        // this part ran.
        ASSERT_TRUE(setup);
        seen = true;
        QTest::keyClick(setup->windowHandle(), Qt::Key_F11);
        // The second F11 goes straight to the main window behind the dialog. With a call open and
        // stopped F11 starts a recording, so either key getting through would show.
        QTest::keyClick(w().windowHandle(), Qt::Key_F11);
        // Closes the dialog, which lets trigger() return.
        setup->Done[1]->click();
    });
    w().mnuSetup()->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(recording()) << "F11 while the Options dialog is open";

    press(Qt::Key_F8);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing) << "the main window's keys are heard again";
}

// ---- triggers ----------------------------------------------------------------------------

struct TriggerCase
{
    const char *name;
    // Entry n - 1 holds the action of button n, buttons being counted from 1. Action 1 is Start
    // Record, 2 Start Play, 3 Pause Play and 4 Stop All; 0 leaves the button without one.
    TriggerTable table;
    int button;
    State state;
    std::optional<Observed> after;
};

void PrintTo(const TriggerCase &c, std::ostream *out)
{
    *out << c.name << " with " << nameOf(c.state);
}

class TriggerTableCases : public KeysAndTriggers, public ::testing::WithParamInterface<TriggerCase>
{
};

// The button number is handed straight to the transport, with no joystick involved; the comparison
// works as in the key table.
TEST_P(TriggerTableCases, ATriggerPressesTheButtonOfItsAction)
{
    const TriggerCase &c = GetParam();
    triggers() = c.table;
    enter(c.state);
    const Observed before = observe();
    transport().JoystickButton(c.button);
    pass(0);
    EXPECT_EQ(observe(), c.after.value_or(before));
}

constexpr TriggerTable Defaults = {1, 2, 3, 4};

// The rows for numbers out of range are set so that a wrong lookup would show. Buttons 0 and 5
// come with Start Record in all four entries and no call open, where recording is possible, so
// reading any entry would start one. In {1, 0, 1, 1} button 2 is the idle one, and a lookup one
// entry off in either direction would record.
INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerTableCases,
    ::testing::Values(
        TriggerCase{"StartRecord", Defaults, 1, State::NoCall, RecordingStarted},
        TriggerCase{"StartRecord", Defaults, 1, State::Recording, std::nullopt},
        TriggerCase{"StartRecord", Defaults, 1, State::Playing, std::nullopt},
        TriggerCase{"StartPlay", Defaults, 2, State::Stopped, PlayingFromTheStart},
        TriggerCase{"StartPlay", Defaults, 2, State::NoCall, std::nullopt},
        TriggerCase{"PausePlay", Defaults, 3, State::Playing,
                    Observed{PauseLook, PlayerMode::Stopped, 12000, 12000, "42.5", false}},
        TriggerCase{"PausePlay", Defaults, 3, State::Stopped, std::nullopt},
        TriggerCase{"StopAll", Defaults, 4, State::Playing,
                    Observed{StopLook, PlayerMode::Stopped, 0, 0, "42.5", false}},
        TriggerCase{"StopAll", Defaults, 4, State::Recording, Recorded},
        TriggerCase{"StopAll", Defaults, 4, State::NoCall, std::nullopt},
        TriggerCase{"Inactive", TriggerTable{0, 0, 0, 0}, 1, State::NoCall, std::nullopt},
        TriggerCase{"InactiveBesideActive", TriggerTable{1, 0, 1, 1}, 2, State::NoCall,
                    std::nullopt},
        TriggerCase{"ButtonZero", TriggerTable{1, 1, 1, 1}, 0, State::NoCall, std::nullopt},
        TriggerCase{"ButtonFive", TriggerTable{1, 1, 1, 1}, 5, State::NoCall, std::nullopt},
        TriggerCase{"ActionAboveFive", TriggerTable{6, 7, 7, 7}, 1, State::Stopped, std::nullopt},
        TriggerCase{"ActionBelowZero", TriggerTable{-1, -1, -1, -1}, 1, State::Stopped,
                    std::nullopt},
        TriggerCase{"FirstOfTwoOnStartPlay", TriggerTable{2, 2, 0, 0}, 1, State::Stopped,
                    PlayingFromTheStart},
        TriggerCase{"SecondOfTwoOnStartPlay", TriggerTable{2, 2, 0, 0}, 2, State::Stopped,
                    PlayingFromTheStart}),
    [](const auto &info) { return caseName(info.param.name, info.param.state); });

// ---- what decides -------------------------------------------------------------------------

// A key or a trigger goes by what the transport state enables, not by how a button happens to
// look: a button switched on or off behind the state's back changes nothing.
struct BehindCase
{
    const char *name;
    State state;
    TransportCommand button;
    bool buttonEnabled;
    // The key pressed, or else the trigger with the defaults.
    std::optional<int> key;
    // Read only when key is empty; the rows with a key put 0 here.
    int trigger;
    PlayerMode after;
};

void PrintTo(const BehindCase &c, std::ostream *out)
{
    *out << c.name << " with " << nameOf(c.state);
}

class BehindTheStatesBack : public KeysAndTriggers, public ::testing::WithParamInterface<BehindCase>
{
};

TEST_P(BehindTheStatesBack, TheStateDecidesWhatAKeyOrATriggerPresses)
{
    const BehindCase &c = GetParam();
    triggers() = Defaults;
    enter(c.state);
    // Done after enter(), whose own steps change which buttons are enabled and could undo it.
    panelView(panel()).btnCommand[c.button]->setEnabled(c.buttonEnabled);
    if (c.key)
        press(*c.key);
    else
        transport().JoystickButton(c.trigger);
    pass(0);
    EXPECT_EQ(w().MCI1()->mode(), c.after);
    EXPECT_FALSE(transport().recorder().Recording());
}

// Both directions, each by key and by trigger: Record switched on during a play must not record,
// and Play switched off with a call stopped must still play.
INSTANTIATE_TEST_SUITE_P(
    Buttons, BehindTheStatesBack,
    ::testing::Values(BehindCase{"F11OnRecordSwitchedOn", State::Playing, TransportCommand::Record,
                                 true, Qt::Key_F11, 0, PlayerMode::Playing},
                      BehindCase{"StartRecordOnRecordSwitchedOn", State::Playing,
                                 TransportCommand::Record, true, std::nullopt, 1,
                                 PlayerMode::Playing},
                      BehindCase{"F8OnPlaySwitchedOff", State::Stopped, TransportCommand::Play,
                                 false, Qt::Key_F8, 0, PlayerMode::Playing},
                      BehindCase{"StartPlayOnPlaySwitchedOff", State::Stopped,
                                 TransportCommand::Play, false, std::nullopt, 2,
                                 PlayerMode::Playing}),
    [](const auto &info) { return caseName(info.param.name, info.param.state); });

// Two triggers on Start Play: the other one during the play sends Play again, and the play goes
// on.
TEST_F(KeysAndTriggers, TheOtherStartPlayTriggerDuringAPlayPlaysOn)
{
    triggers() = TriggerTable{2, 2, 0, 0};
    enter(State::Stopped);
    w().MCI1()->setStatusInterval(200);
    transport().JoystickButton(1);
    pass(3000);
    // Made after the first play has begun, so it holds only what the second trigger brings about.
    QSignalSpy done(w().MCI1(), &MediaPlayerHost::CommandDone);
    const int voices = output.startedVoices();
    transport().JoystickButton(2);
    pass(1000);
    ASSERT_EQ(done.size(), 1);
    // The first play's command ends as superseded by the second one, while the sound itself runs
    // on.
    EXPECT_EQ(done[0][0].toInt(), MediaPlayerHost::DoneSuperseded);
    EXPECT_EQ(output.startedVoices(), voices) << "the sound goes on without a break";
    // 3000 ms before the second trigger and 1000 after it; a play begun afresh would stand at
    // 1000.
    EXPECT_EQ(w().MCI1()->mediaPosition(), 4000);
    EXPECT_EQ(enabledButtons(), PlayLook);
}

// From a joystick's button to the transport, and the window's own joystick is heard too.
TEST_F(KeysAndTriggers, AJoystickButtonActsThroughTheTriggerTable)
{
    QTemporaryDir devices;
    joystick::SimulatedJoystick stick(devices.path());
    ASSERT_TRUE(stick.plugIn());
    JoystickHost port(devices.path());
    // Connected before the spy, and slots run in the order of connection, so the transport has
    // acted on a button by the time the spy's wait returns.
    QObject::connect(&port, &JoystickHost::buttonPressed, &transport(), &Transport::JoystickButton);
    QSignalSpy pressed(&port, &JoystickHost::buttonPressed);
    port.setEnabled(true);
    ASSERT_TRUE(stick.connectSender());
    stick.sendInitialState(6, 2);
    triggers() = TriggerTable{0, 0, 0, 1};

    stick.press(5);
    // The press does arrive from the joystick; it does nothing because the table has entries for
    // buttons 1 to 4 only. The 20 seconds are a limit, as the wait ends with the signal.
    ASSERT_TRUE(pressed.wait(20000));
    EXPECT_FALSE(recording()) << "button 5 is no trigger";
    stick.press(4);
    ASSERT_TRUE(pressed.wait(20000));
    EXPECT_TRUE(recording()) << "trigger 4 is assigned Start Record";

    // Changed while the recording runs and with no new connection: the table is consulted when a
    // button comes.
    triggers() = TriggerTable{4, 0, 0, 0};
    // The signal is emitted by hand on the window's own joystick host, which the test has not
    // connected, so a recording that stops proves the window made that connection itself.
    emit w().Joystk1()->buttonPressed(1);
    EXPECT_FALSE(recording()) << "the window's joystick, trigger 1 on Stop All";
}

} // namespace
