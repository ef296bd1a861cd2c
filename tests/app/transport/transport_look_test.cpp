// The six transport buttons' look for each mode, from two different looks before, so that what
// a mode leaves alone shows as left alone.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "platform/ole/automation_error.h"
#include "platform/ole/hresult.h"
#include "tests/app/transport/panel_view.h"
#include "tests/app/transport/shown_picture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QPixmap>

#include <array>
#include <string>

namespace {

// Runs SetTransportMode over a table of mode words and compares the six buttons and the two blink
// timers with the expected look. Each row of the table is paired with two starting looks. SetUp
// installs what the player will answer and paints the starting look on a new panel, and only then
// does the test set the mode, because the stopped look asks the player while it is being set. An
// expected value of Kept is checked against the starting look instead of a fixed value.
enum class On { Yes, No, Kept };
// Kept means that the button still carries the placeholder picture from SetUp, which is neither
// lit nor dimmed.
enum class Pic { Lit, Dimmed, Kept };
// Kept means that the timer runs exactly if the starting look had it running.
enum class Blink { Running, Stopped, Kept };
// What the media player says when the stopped look asks it for its Mode.
enum class Player { Empty, Stopped, Playing, Unreadable, Absent };

// One row of the table: a mode word, the player's answer, and the look expected from them.
struct LookCase
{
    const char *name;
    // Upper and lower case do not matter, but the whole word does: "Stop" works, while " STOP" and
    // "PLAYING" change nothing.
    const char *mode;
    // Decides the Play button in the stopped look: enabled when a call is open, disabled when
    // nothing is open or there is no player, and left as it was when the mode cannot be read.
    Player player;
    // This array and the next are indexed by the value of TransportCommand, so their entries must
    // keep the order of that enum.
    std::array<On, 6> enabled;
    std::array<Pic, 6> picture;
    Blink playBlink;
    Blink recordBlink;
};

// Short forms that keep the six columns of the table in line. Kept needs two of them, KE and KP,
// because the arrays hold different enums.
constexpr On Y = On::Yes;
constexpr On N = On::No;
constexpr On KE = On::Kept;
constexpr Pic L = Pic::Lit;
constexpr Pic D = Pic::Dimmed;
constexpr Pic KP = Pic::Kept;

// The expected result for words that must not touch the buttons at all: the winding modes, unknown
// words and no word.
constexpr std::array<On, 6> KeptEnabled{KE, KE, KE, KE, KE, KE};
constexpr std::array<Pic, 6> KeptPictures{KP, KP, KP, KP, KP, KP};

// Buttons: Rewind, Forward, Play, Pause, Stop, Record.
const LookCase Cases[] = {
    {"Play",
     "PLAY",
     Player::Playing,
     {Y, Y, KE, Y, Y, N},
     {L, L, KP, L, L, D},
     Blink::Running,
     Blink::Kept},
    {"PlayLowerCase",
     "play",
     Player::Playing,
     {Y, Y, KE, Y, Y, N},
     {L, L, KP, L, L, D},
     Blink::Running,
     Blink::Kept},
    {"Pause",
     "PAUSE",
     Player::Stopped,
     {Y, Y, Y, N, Y, N},
     {L, L, L, D, L, D},
     Blink::Stopped,
     Blink::Kept},
    {"PauseLowerCase",
     "pause",
     Player::Stopped,
     {Y, Y, Y, N, Y, N},
     {L, L, L, D, L, D},
     Blink::Stopped,
     Blink::Kept},
    {"StopWithCallOpen",
     "STOP",
     Player::Stopped,
     {N, N, Y, N, N, Y},
     {D, D, L, D, D, L},
     Blink::Stopped,
     Blink::Stopped},
    {"StopLowerCaseWhilePlaying",
     "stop",
     Player::Playing,
     {N, N, Y, N, N, Y},
     {D, D, L, D, D, L},
     Blink::Stopped,
     Blink::Stopped},
    {"StopMixedCaseNothingOpen",
     "Stop",
     Player::Empty,
     {N, N, N, N, N, Y},
     {D, D, D, D, D, L},
     Blink::Stopped,
     Blink::Stopped},
    {"StopWithoutPlayer",
     "STOP",
     Player::Absent,
     {N, N, N, N, N, Y},
     {D, D, D, D, D, L},
     Blink::Stopped,
     Blink::Stopped},
    {"StopPlayerUnreadable",
     "STOP",
     Player::Unreadable,
     {N, N, KE, N, N, Y},
     {D, D, KP, D, D, L},
     Blink::Stopped,
     Blink::Stopped},
    {"Record",
     "RECORD",
     Player::Empty,
     {N, N, N, N, Y, N},
     {D, D, D, D, L, KP},
     Blink::Kept,
     Blink::Running},
    {"RecordMixedCase",
     "Record",
     Player::Stopped,
     {N, N, N, N, Y, N},
     {D, D, D, D, L, KP},
     Blink::Kept,
     Blink::Running},
    {"Rewind", "REWIND", Player::Playing, KeptEnabled, KeptPictures, Blink::Kept, Blink::Kept},
    {"RewindMixedCase", "Rewind", Player::Playing, KeptEnabled, KeptPictures, Blink::Kept,
     Blink::Kept},
    {"Forward", "forward", Player::Playing, KeptEnabled, KeptPictures, Blink::Kept, Blink::Kept},
    {"Empty", "", Player::Stopped, KeptEnabled, KeptPictures, Blink::Kept, Blink::Kept},
    {"Unknown", "PLAYING", Player::Stopped, KeptEnabled, KeptPictures, Blink::Kept, Blink::Kept},
    {"Padded", " STOP", Player::Stopped, KeptEnabled, KeptPictures, Blink::Kept, Blink::Kept},
};

// The look before: every button with a picture of neither kind, and everything on or off.
struct Before
{
    const char *name;
    // Sets both the buttons' enabled state and whether the blink timers run.
    bool on;
};
// Both are needed. The Play button in mode "PLAY" is Kept, so it must end enabled after AllOn and
// disabled after AllOff; with one start alone, Kept could not be told from Yes or No.
const Before Befores[] = {{"AllOn", true}, {"AllOff", false}};

void PrintTo(const LookCase &look, std::ostream *out)
{
    *out << look.name;
}
void PrintTo(const Before &before, std::ostream *out)
{
    *out << before.name;
}

QPixmap neitherPicture()
{
    // A new QPixmap of a given size has undefined content until it is filled, and it needs the GUI
    // application to exist, so it is made in a function and not as a global constant.
    QPixmap pixmap(3, 3);
    pixmap.fill(Qt::black);
    return pixmap;
}

class TransportLook : public ::testing::TestWithParam<std::tuple<LookCase, Before>>
{
protected:
    void SetUp() override
    {
        const auto &[look, before] = GetParam();
        // The last two cases differ: Unreadable has a reader that gives no answer, Absent has no
        // reader at all.
        switch (look.player) {
        case Player::Empty:
            panel.setPlayerModeReader([] { return std::optional(PlayerMode::NotOpen); });
            break;
        case Player::Stopped:
            panel.setPlayerModeReader([] { return std::optional(PlayerMode::Stopped); });
            break;
        case Player::Playing:
            panel.setPlayerModeReader([] { return std::optional(PlayerMode::Playing); });
            break;
        case Player::Unreadable:
            panel.setPlayerModeReader([]() -> std::optional<PlayerMode> { return std::nullopt; });
            break;
        case Player::Absent:
            panel.setPlayerModeReader({});
            break;
        }
        for (CommandButton *button : panelView(panel).btnCommand) {
            button->setPicture(neither);
            button->setEnabled(before.on);
        }
        // For AllOff the timers stay as a new panel has them, which the Kept rows expect to be
        // stopped.
        if (before.on) {
            panelView(panel).tmrPlayBlink->start();
            panelView(panel).tmrRecordBlink->start();
        }
    }

    TransportPanel panel;
    // Held by the fixture so that the test can compare a kept picture with the very one SetUp put
    // on.
    const QPixmap neither = neitherPicture();
};

TEST_P(TransportLook, GivesEachButtonItsLook)
{
    const auto &[look, before] = GetParam();
    SetTransportMode(panel, QString::fromLatin1(look.mode));

    for (int i = 0; i < 6; ++i) {
        // The same checks run for six buttons, so a failure has to say which one it was.
        SCOPED_TRACE("button " + std::to_string(i));
        const bool enabled = panelView(panel).btnCommand[i]->isEnabled();
        switch (look.enabled[i]) {
        case On::Yes:
            EXPECT_TRUE(enabled);
            break;
        case On::No:
            EXPECT_FALSE(enabled);
            break;
        case On::Kept:
            EXPECT_EQ(enabled, before.on);
            break;
        }
        const Shown shown = shownPicture(panel, TransportCommand(i));
        switch (look.picture[i]) {
        case Pic::Lit:
            EXPECT_EQ(shown, Shown::Lit);
            break;
        case Pic::Dimmed:
            EXPECT_EQ(shown, Shown::Dimmed);
            break;
        case Pic::Kept:
            // Compared as images, since QPixmap has no comparison of its own while QImage compares
            // the pixels.
            EXPECT_EQ(panelView(panel).btnCommand[i]->picture().toImage(), neither.toImage());
            break;
        }
    }
}

TEST_P(TransportLook, StartsAndStopsTheBlinkTimers)
{
    const auto &[look, before] = GetParam();
    SetTransportMode(panel, QString::fromLatin1(look.mode));

    // The conditional picks the expected state: the starting one for Kept, otherwise true just for
    // Running. After "PLAY" from AllOff, the play timer must run and the record timer must not.
    const auto expect = [&](Blink blink, const QTimer *timer) {
        EXPECT_EQ(timer->isActive(), blink == Blink::Kept ? before.on : blink == Blink::Running)
            << timer->objectName().toStdString();
    };
    expect(look.playBlink, panelView(panel).tmrPlayBlink);
    expect(look.recordBlink, panelView(panel).tmrRecordBlink);
}

TEST_P(TransportLook, LeavesTheTagsAlone)
{
    const auto &[look, before] = GetParam();
    // Play and Record are the buttons with a blink timer. Their tags must survive each mode, also
    // those that start or stop the timers.
    panelView(panel).btnCommand[TransportCommand::Play]->setTag(QStringLiteral("1"));
    panelView(panel).btnCommand[TransportCommand::Record]->setTag(QStringLiteral("1"));
    SetTransportMode(panel, QString::fromLatin1(look.mode));
    EXPECT_EQ(panelView(panel).btnCommand[TransportCommand::Play]->tag(), QStringLiteral("1"));
    EXPECT_EQ(panelView(panel).btnCommand[TransportCommand::Record]->tag(), QStringLiteral("1"));
}

// Joins both names, as in "Play_AllOn". The names within each table must therefore stay unique, or
// GoogleTest rejects the suite.
std::string caseName(const ::testing::TestParamInfo<std::tuple<LookCase, Before>> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// Every row runs with each starting look, in each of the three tests above, so a new row in the
// table needs no further code.
INSTANTIATE_TEST_SUITE_P(Modes, TransportLook,
                         ::testing::Combine(::testing::ValuesIn(Cases),
                                            ::testing::ValuesIn(Befores)),
                         caseName);

} // namespace
