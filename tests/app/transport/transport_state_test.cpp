// The transport state: which commands each mode enables, what it leaves as it was, when it
// says so, and the panel that paints it.
#include "app/transport/transport_panel.h"
#include "app/transport/transport_state.h"
#include "tests/app/transport/panel_view.h"
#include "tests/app/transport/shown_picture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What the media player says when Stop asks it for its Mode.
enum class Player { Empty, Stopped, Playing, Unreadable, Absent };

// Indexed by the value of TransportCommand, so the order here must follow that enum. The expected
// strings in this file list their commands in the same order.
const char *const CommandNames[] = {"Rewind", "Forward", "Play", "Pause", "Stop", "Record"};

// Joins the names of the set commands with single spaces, in command order, so two sets can be
// compared as text. An empty set gives empty text.
std::string names(const TransportCommands &commands)
{
    std::string text;
    for (int i = 0; i < TransportCommandCount; ++i)
        if (commands[std::size_t(i)])
            text += (text.empty() ? "" : " ") + std::string(CommandNames[i]);
    return text;
}

// Asks the state about each command in turn, which gives the whole enabled set in the same form as
// the sets it announces.
std::string enabledIn(const TransportState &state)
{
    TransportCommands enabled;
    for (int i = 0; i < TransportCommandCount; ++i)
        enabled[std::size_t(i)] = state.isEnabled(TransportCommand(i));
    return names(enabled);
}

// Stands in for the player with a function that gives one fixed answer.
std::function<std::optional<PlayerMode>()> reader(Player player)
{
    switch (player) {
    case Player::Empty:
        return [] { return std::optional(PlayerMode::NotOpen); };
    case Player::Stopped:
        return [] { return std::optional(PlayerMode::Stopped); };
    case Player::Playing:
        return [] { return std::optional(PlayerMode::Playing); };
    case Player::Unreadable:
        // A reader that is there but has no answer. Stop then leaves Play as it was, unlike the
        // absent player below, for which Stop disables Play.
        return []() -> std::optional<PlayerMode> { return std::nullopt; };
    case Player::Absent:
        break;
    }
    // An empty function: the state is left with no player to ask at all.
    return {};
}

// Where the state stands before the mode comes.
enum class Before { Fresh, CallOpened, Playing, Paused, Recording };

// Brings a fresh state to its starting point through its own calls, before any player reader is
// set. Playing and Paused open a call first, which enables Play; Recording does not, so Play is
// still disabled there. The cases about keeping Play as it was depend on that difference.
void enter(TransportState &state, Before before)
{
    switch (before) {
    case Before::Fresh:
        break;
    case Before::CallOpened:
        state.callOpened();
        break;
    case Before::Playing:
        state.callOpened();
        state.setMode(TransportMode::Play);
        break;
    case Before::Paused:
        state.callOpened();
        state.setMode(TransportMode::Pause);
        break;
    case Before::Recording:
        state.setMode(TransportMode::Record);
        break;
    }
}

// Announced by a change that leaves Play alone: the play mode, and a stop whose player gives no
// answer.
constexpr const char *AllButPlay = "Rewind Forward Pause Stop Record";
constexpr const char *All = "Rewind Forward Play Pause Stop Record";

struct StateCase
{
    const char *name;
    Before before;
    // What the player answers during the change under test; it plays no part in reaching the
    // starting point.
    Player player;
    // None: the call opened in the player.
    std::optional<TransportMode> given;
    // The mode expected afterwards. It differs from the given one for Rewind and Forward, which
    // are commands but leave the mode standing.
    TransportMode mode;
    // All commands enabled afterwards, including any that the change did not decide itself.
    const char *enabled;
    // The commands the change said it decided; none where nothing was said.
    std::optional<const char *> decided;
};

void PrintTo(const StateCase &c, std::ostream *out)
{
    *out << c.name;
}

// Decided and enabled are separate things. Play from a fresh state decides all but Play, and as
// Play was disabled it stays so, giving "Rewind Forward Pause Stop"; after a call was opened the
// same change leaves Play enabled. Opening a call enables Play whatever the player answers, even
// that nothing is open.
const StateCase Cases[] = {
    {"PlayKeepsPlayDisabled", Before::Fresh, Player::Playing, TransportMode::Play,
     TransportMode::Play, "Rewind Forward Pause Stop", AllButPlay},
    {"PlayKeepsPlayEnabled", Before::CallOpened, Player::Playing, TransportMode::Play,
     TransportMode::Play, "Rewind Forward Play Pause Stop", AllButPlay},
    {"Pause", Before::Playing, Player::Stopped, TransportMode::Pause, TransportMode::Pause,
     "Rewind Forward Play Stop", All},
    {"PauseAgain", Before::Paused, Player::Stopped, TransportMode::Pause, TransportMode::Pause,
     "Rewind Forward Play Stop", All},
    {"RecordFromStopped", Before::CallOpened, Player::Empty, TransportMode::Record,
     TransportMode::Record, "Stop", All},
    {"StopWithCallOpen", Before::Playing, Player::Stopped, TransportMode::Stop, TransportMode::Stop,
     "Play Record", All},
    {"StopWhilePlayerPlays", Before::Playing, Player::Playing, TransportMode::Stop,
     TransportMode::Stop, "Play Record", All},
    {"StopWithNothingOpen", Before::Playing, Player::Empty, TransportMode::Stop,
     TransportMode::Stop, "Record", All},
    {"StopWithoutPlayer", Before::Playing, Player::Absent, TransportMode::Stop, TransportMode::Stop,
     "Record", All},
    {"StopPlayerUnreadableKeepsPlayEnabled", Before::Playing, Player::Unreadable,
     TransportMode::Stop, TransportMode::Stop, "Play Record", AllButPlay},
    {"StopPlayerUnreadableKeepsPlayDisabled", Before::Recording, Player::Unreadable,
     TransportMode::Stop, TransportMode::Stop, "Record", AllButPlay},
    {"RewindChangesNothing", Before::Playing, Player::Playing, TransportMode::Rewind,
     TransportMode::Play, "Rewind Forward Play Pause Stop", std::nullopt},
    {"ForwardChangesNothing", Before::Paused, Player::Stopped, TransportMode::Forward,
     TransportMode::Pause, "Rewind Forward Play Stop", std::nullopt},
    {"CallOpenedWhileRecording", Before::Recording, Player::Empty, std::nullopt,
     TransportMode::Stop, "Play Record", All},
    {"CallOpenedWithNothingOpenSaid", Before::Fresh, Player::Empty, std::nullopt,
     TransportMode::Stop, "Play Record", All},
};

class TransportStateCases : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(TransportStateCases, AModeEnablesItsCommandsAndSaysWhichItDecided)
{
    const StateCase &c = GetParam();
    TransportState state;
    // The starting point is reached before the reader is set and the signal connected, so what is
    // collected below comes from the one change under test.
    enter(state, c.before);
    state.setPlayerModeReader(reader(c.player));
    std::vector<std::string> said;
    QObject::connect(&state, &TransportState::changed,
                     [&](const TransportCommands &decided) { said.push_back(names(decided)); });
    if (c.given)
        state.setMode(*c.given);
    else
        state.callOpened();
    EXPECT_EQ(state.mode(), c.mode);
    EXPECT_EQ(enabledIn(state), c.enabled);
    // Compares the whole list, so a change announced twice fails as surely as one announced with
    // the wrong commands.
    if (c.decided)
        EXPECT_EQ(said, std::vector<std::string>{*c.decided});
    else
        EXPECT_TRUE(said.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, TransportStateCases, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TransportState, StartsStoppedWithOnlyRecordEnabled)
{
    // Neither a call nor a player reader has been given, so this is what the state holds by
    // itself.
    const TransportState state;
    EXPECT_EQ(state.mode(), TransportMode::Stop);
    EXPECT_EQ(enabledIn(state), "Record");
}

// The buttons follow the state they are given, whoever changes it, lit where enabled and dimmed
// where not; the blinking button keeps its picture to its blink.
TEST(TransportStatePanel, PaintsEveryChangeOfItsState)
{
    // The panel refers to this state, so the state is declared first and outlives it. The reader
    // is set before the panel is built because the first look already depends on the player.
    TransportState state;
    state.setPlayerModeReader(reader(Player::Stopped));
    TransportPanel panel(state, nullptr);
    // Gives the enabled buttons, a slash, then the lit ones, so each check covers both and shows
    // where they part.
    const auto shown = [&] {
        QStringList lit;
        QStringList enabled;
        for (int i = 0; i < TransportCommandCount; ++i) {
            const auto command = TransportCommand(i);
            if (panelView(panel).btnCommand[command]->isEnabled())
                enabled << QString::fromLatin1(CommandNames[i]);
            if (shownPicture(panel, command) == Shown::Lit)
                lit << QString::fromLatin1(CommandNames[i]);
        }
        return (enabled.join(u' ') + u'/' + lit.join(u' ')).toStdString();
    };
    // With a stopped player that has a call open, Play is enabled from the beginning, though a
    // fresh state by itself enables only Record.
    EXPECT_EQ(shown(), "Play Record/Play Record");
    state.setMode(TransportMode::Play);
    // Play was already enabled and the play mode leaves it so; Record goes dim as it is disabled.
    EXPECT_EQ(shown(), "Rewind Forward Play Pause Stop/Rewind Forward Play Pause Stop");
    EXPECT_TRUE(panelView(panel).tmrPlayBlink->isActive());
    state.setMode(TransportMode::Pause);
    EXPECT_EQ(shown(), "Rewind Forward Play Stop/Rewind Forward Play Stop");
    EXPECT_FALSE(panelView(panel).tmrPlayBlink->isActive());
    // Changed before the recording so that the Stop after it finds nothing open and enables Record
    // alone.
    state.setPlayerModeReader(reader(Player::Empty));
    state.setMode(TransportMode::Record);
    EXPECT_EQ(shown(), "Stop/Stop") << "Record keeps its picture, for its blink to change";
    EXPECT_TRUE(panelView(panel).tmrRecordBlink->isActive());
    // Leaving the record mode also has to end its blink, and Record must come back lit whichever
    // picture it had.
    state.setMode(TransportMode::Stop);
    EXPECT_EQ(shown(), "Record/Record");
    EXPECT_FALSE(panelView(panel).tmrRecordBlink->isActive());
    // Opening a call is a change like any other to the panel: Play is enabled and lit although the
    // reader still answers that nothing is open.
    state.callOpened();
    EXPECT_EQ(shown(), "Play Record/Play Record");
}

} // namespace
