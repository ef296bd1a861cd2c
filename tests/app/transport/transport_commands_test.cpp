// The transport buttons on an open call: winding, pausing, playing on and stopping; and which
// call Stop highlights after a recording.
#include "app/calllog/call_file_name.h"
#include "app/transport/newest_call.h"
#include "app/transport/transport_look.h"
#include "tests/app/transport/transport_fixture.h"

namespace {

// Drives the transport through the main window's panel against simulated players and recorders,
// then reads back the player's mode and position, the thumb, the read-out and the enabled buttons.
// A test brings the open minute-long call to a point by playing or pausing, clicks a button, and
// checks what changed at once. It then passes time, if only 0 ms, so that the player's waiting
// reports are handled, and checks where things settle. The later tests need no open call: they
// check how a stamp is read as a number, which entry of a list counts as newest, and which row a
// recording ends on.
class TransportCommands : public TransportTest
{
protected:
    void SetUp() override
    {
        // The base makes the calls folder that the call file is written to, and the file must be
        // there before start(), since the program lists the folder as it finds it. Only then is
        // there a row 0 to pick.
        TransportTest::SetUp();
        addLongCall();
        start();
        pick(0);
    }
    // Playing at ms, or paused there.
    void playingAt(int ms) { playFor(ms); }
    void pausedAt(int ms)
    {
        playFor(ms);
        click(TransportCommand::Pause);
        // Handles the report of the play that the pause cut short. Without it the transport would
        // still be waiting to pass over that report when the test clicks its next button.
        pass(0);
    }
    QString current() { return panelView(panel()).lblCurrent->text(); }
};

struct WindCase
{
    const char *name;
    TransportCommand button;
    // Whether the call is still playing when the button is clicked; otherwise it was played to the
    // point and paused there.
    bool playing;
    // Milliseconds into the call. The thumb follows the play every 200 ms, so this has to be a
    // multiple of 200 for the thumb to stand exactly on it: 57400 is 287 steps.
    int at;
    // The point 5000 ms away, held within 0 and 60000: 3200 back gives 0, not -1800, and 57400
    // forward gives 60000, not 62400.
    int to;
    // The read-out after the click, in seconds with one decimal: 8200 ms shows as 8.2.
    const char *shown;
};

void PrintTo(const WindCase &c, std::ostream *out)
{
    *out << c.name;
}

class Winding : public TransportCommands, public ::testing::WithParamInterface<WindCase>
{
};

// Playing, the play goes on from the new point and its cut-short report is passed over;
// paused, only the thumb and the read-out move, and Play then goes on from there.
TEST_P(Winding, MovesFiveSecondsWithinTheCall)
{
    const WindCase &c = GetParam();
    if (c.playing)
        playingAt(c.at);
    else
        pausedAt(c.at);
    // Makes sure of the starting point, so that a wrong result below can only come from the wind.
    ASSERT_EQ(panelView(panel()).sldrPlayback->value(), c.at);
    click(c.button);
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), c.to);
    EXPECT_EQ(current(), QString::fromLatin1(c.shown));
    if (c.playing) {
        // From the end there is nothing left to play.
        EXPECT_EQ(w().MCI1()->mode(), c.to < 60000 ? PlayerMode::Playing : PlayerMode::Stopped);
        EXPECT_EQ(w().MCI1()->mediaPosition(), c.to);
        // The wind has cut the running play short and its report has not been handled yet, so the
        // transport is still set to pass over it.
        EXPECT_TRUE(transport().position().passesOverCommandReport());
    } else {
        EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
        EXPECT_EQ(w().MCI1()->mediaPosition(), c.at) << "the paused player stays where it was";
        EXPECT_EQ(enabledButtons(), PauseLook);
        // Winding while paused left the player at the old point, so this Play has to take its
        // start from the thumb.
        click(TransportCommand::Play);
    }
    // Lets waiting reports through without moving the clock on. While playing this is the
    // cut-short report; at the end of the call it is also where the play is found to be over.
    pass(0);
    EXPECT_FALSE(transport().position().passesOverCommandReport());
    if (c.to < 60000) {
        EXPECT_EQ(enabledButtons(), PlayLook);
        EXPECT_EQ(w().MCI1()->mediaPosition(), c.to);
        // One second more shows that the play really runs from the new point: wound from 12000 to
        // 17000, it stands at 18000.
        pass(1000);
        EXPECT_EQ(w().MCI1()->mediaPosition(), c.to + 1000);
    } else {
        // At the end there is nothing left to play: the call is over and back at its start.
        EXPECT_EQ(enabledButtons(), StopLook);
        EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
        EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 0);
    }
}

// Both buttons are tried playing and paused. The points lie inside the first five seconds, exactly
// on a limit (5000 back to 0, 55000 on to 60000), well inside the call, and inside the last five
// seconds.
INSTANTIATE_TEST_SUITE_P(
    RewindAndForward, Winding,
    ::testing::Values(
        WindCase{"RewindPlayingAt3_2", TransportCommand::Rewind, true, 3200, 0, "0.0"},
        WindCase{"RewindPlayingAt5_0", TransportCommand::Rewind, true, 5000, 0, "0.0"},
        WindCase{"RewindPlayingAt12_0", TransportCommand::Rewind, true, 12000, 7000, "7.0"},
        WindCase{"RewindPausedAt3_2", TransportCommand::Rewind, false, 3200, 0, "0.0"},
        WindCase{"RewindPausedAt5_0", TransportCommand::Rewind, false, 5000, 0, "0.0"},
        WindCase{"RewindPausedAt12_0", TransportCommand::Rewind, false, 12000, 7000, "7.0"},
        WindCase{"ForwardPlayingAt3_2", TransportCommand::Forward, true, 3200, 8200, "8.2"},
        WindCase{"ForwardPlayingAt5_0", TransportCommand::Forward, true, 5000, 10000, "10.0"},
        WindCase{"ForwardPlayingAt12_0", TransportCommand::Forward, true, 12000, 17000, "17.0"},
        WindCase{"ForwardPlayingAt55_0", TransportCommand::Forward, true, 55000, 60000, "60.0"},
        WindCase{"ForwardPlayingInTheLast5s", TransportCommand::Forward, true, 57400, 60000,
                 "60.0"},
        WindCase{"ForwardPausedAt3_2", TransportCommand::Forward, false, 3200, 8200, "8.2"},
        WindCase{"ForwardPausedAt5_0", TransportCommand::Forward, false, 5000, 10000, "10.0"},
        WindCase{"ForwardPausedAt12_0", TransportCommand::Forward, false, 12000, 17000, "17.0"},
        WindCase{"ForwardPausedInTheLast5s", TransportCommand::Forward, false, 57400, 60000,
                 "60.0"}),
    [](const auto &info) { return std::string(info.param.name); });

// With the player neither stopped nor playing (here it lost its file behind the play look),
// neither button winds: only the read-out is refreshed from the thumb.
TEST_F(TransportCommands, WindingWithNothingStoppedOrPlayingOnlyRefreshesTheReadOut)
{
    playingAt(12000);
    // Closing the file behind the transport's back leaves the play look in place. That matters
    // because the panel's buttons ignore clicks when disabled, and here both wind buttons stay
    // enabled.
    w().MCI1()->command(PlayerCommand::Close);
    pass(0);
    ASSERT_EQ(enabledButtons(), PlayLook);
    for (TransportCommand button : {TransportCommand::Forward, TransportCommand::Rewind}) {
        // Text no refresh could produce, so finding 12.0 afterwards proves that this click wrote
        // the read-out.
        panelView(panel()).lblCurrent->setText(QStringLiteral("stale"));
        click(button);
        EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 12000) << button;
        EXPECT_EQ(current(), QStringLiteral("12.0")) << button;
        EXPECT_FALSE(transport().position().passesOverCommandReport()) << button;
    }
}

TEST_F(TransportCommands, PauseThenPlayGoesOnWhereItStopped)
{
    playingAt(12000);
    EXPECT_EQ(enabledButtons(), PlayLook);
    EXPECT_TRUE(panelView(panel()).tmrPlayBlink->isActive());
    click(TransportCommand::Pause);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    // Pausing stops the player, which reports the end of a command just as a finished play would.
    // The mark keeps that report from being taken for the end of the call, which would send it
    // back to the start.
    EXPECT_TRUE(transport().position().passesOverCommandReport());
    pass(0);
    EXPECT_FALSE(transport().position().passesOverCommandReport())
        << "the report of the play cut short";
    EXPECT_EQ(enabledButtons(), PauseLook);
    EXPECT_FALSE(panelView(panel()).tmrPlayBlink->isActive());
    // The blink may have been in its dark half when the pause came, so stopping the timer is not
    // enough: the picture has to be lit as well.
    EXPECT_EQ(shownPicture(panel(), TransportCommand::Play), Shown::Lit);
    // Three seconds go by without moving the paused player, so the Play below has to go on from
    // 12000 and reach 13000 after one second.
    pass(3000);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 12000);

    click(TransportCommand::Play);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    EXPECT_EQ(enabledButtons(), PlayLook);
    pass(1000);
    EXPECT_EQ(w().MCI1()->mediaPosition(), 13000);
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 13000);
}

// Play during a play sends Play again: the play goes on, in the play look.
TEST_F(TransportCommands, PlayWhilePlayingPlaysOn)
{
    playingAt(12000);
    click(TransportCommand::Play);
    pass(1000);
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Playing);
    // 12000 plus the second just passed: the repeated Play neither starts the call over nor loses
    // its place.
    EXPECT_EQ(w().MCI1()->mediaPosition(), 13000);
    EXPECT_EQ(enabledButtons(), PlayLook);
}

TEST_F(TransportCommands, StopGoesBackToTheStartAndTheReadOutWithIt)
{
    // Stop is reached once from a running play and once from a pause, as only the first has a play
    // to cut short.
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        pick(0);
        if (playing)
            playingAt(12000);
        else
            pausedAt(12000);
        ASSERT_EQ(current(), QStringLiteral("12.0"));
        click(TransportCommand::Stop);
        pass(0);
        EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
        EXPECT_EQ(w().MCI1()->mediaPosition(), 0);
        EXPECT_EQ(panelView(panel()).sldrPlayback->value(), 0);
        EXPECT_EQ(enabledButtons(), StopLook);
        EXPECT_EQ(shownPicture(panel(), TransportCommand::Play), Shown::Lit);
        EXPECT_EQ(current(), QStringLiteral("0.0"));
        click(TransportCommand::Play);
        EXPECT_EQ(w().MCI1()->mediaPosition(), 0) << "the next Play starts at the start";
        // Ends the play started for the check above and handles its report, so the next round
        // begins from a stopped player.
        click(TransportCommand::Stop);
        pass(0);
    }
}

// With nothing open and nothing recording, the buttons a key or a trigger may still reach do
// nothing.
TEST_F(TransportCommands, WithNothingOpenNothingHappens)
{
    w().MCI1()->command(PlayerCommand::Close);
    // Sets the stopped look again now that the player has no file, so that the buttons noted next
    // are those of an empty transport.
    SetTransportMode(panel(), QStringLiteral("STOP"));
    const QString before = enabledButtons();
    panelView(panel()).lblCurrent->setText(QStringLiteral("1.0"));
    for (TransportCommand button :
         {TransportCommand::Play, TransportCommand::Pause, TransportCommand::Stop}) {
        // Calls the handler directly, since a click on a disabled button would never reach it and
        // the test would prove nothing.
        transport().btnCommandClick(button);
        pass(0);
        EXPECT_EQ(enabledButtons(), before) << button;
        EXPECT_EQ(w().MCI1()->mode(), PlayerMode::NotOpen) << button;
        EXPECT_EQ(current(), QStringLiteral("1.0")) << button;
        EXPECT_FALSE(transport().position().passesOverCommandReport())
            << "a pause that failed is no pause";
    }
}

// ---- the newest call ----------------------------------------------------------------------

struct NewestCase
{
    const char *name;
    std::vector<const char *> stamps;
    // Index into stamps of the call expected to be chosen, or none where no stamp reads as a
    // number above zero.
    std::optional<int> newest;
};

void PrintTo(const NewestCase &c, std::ostream *out)
{
    *out << c.name;
}

class NewestCall : public ::testing::TestWithParam<NewestCase>
{
};

TEST_P(NewestCall, IsTheGreatestStampFirstAmongEquals)
{
    CallList list;
    for (const char *stamp : GetParam().stamps) {
        // Builds a file name of the usual form around the stamp, so the stamp goes through the
        // same reading of the name as that of a listed file.
        list.push_back(CallEntry::listed(QStringLiteral("Call» ") + QString::fromLatin1(stamp) +
                                         QStringLiteral(" µ0.wav")));
    }
    EXPECT_EQ(NewestCallIndex(list), GetParam().newest);
}

// Stamps compare as numbers read from their leading digits. "96123123 5959" counts as 96123123 and
// beats 9612, while twenty nines do not fit in 64 bits, read as 0 and lose to 1.
INSTANTIATE_TEST_SUITE_P(
    Stamps, NewestCall,
    ::testing::Values(
        NewestCase{"Empty", {}, std::nullopt}, NewestCase{"One", {"961231235959"}, 0},
        NewestCase{"Latest", {"960717143005", "961231235959", "961231235958"}, 1},
        NewestCase{"EqualStampsTheFirst", {"960101000000", "961231235959", "961231235959"}, 1},
        // Two-digit years: the turn of the century reads as older.
        NewestCase{"CenturyTurn", {"000101000000", "991231235959"}, 1},
        NewestCase{"NoNumberIsNeverChosen", {"", "abc", "000000000000"}, std::nullopt},
        NewestCase{"LeadingDigitsCount", {"9612", "96123123 5959"}, 1},
        NewestCase{"BeyondSixtyFourBitsReadsZero", {"99999999999999999999", "1"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The call a recording ended in is found by its file name; the newest stands in for it only
// when no entry has that name.
TEST(RecordedCall, IsTheEntryOfItsNameElseTheNewest)
{
    // Entries 0, 1 and 3 share the latest stamp, and 1 and 3 share the whole name as well. Finding
    // by name must therefore give 1, and falling back to the newest must give 0.
    CallList list;
    for (const char *name : {"NEW » 961231235959 µ1.wav", "NEW » 961231235959 µ0.wav",
                             "Old» 960101000000 µ5.wav", "NEW » 961231235959 µ0.wav"}) {
        list.push_back(CallEntry::listed(QString::fromUtf8(name)));
    }
    EXPECT_EQ(RecordedCallIndex(list, QStringLiteral("NEW » 961231235959 µ0.wav")), 1)
        << "the first of that name, though an equal stamp stands before it";
    EXPECT_EQ(RecordedCallIndex(list, QStringLiteral("Old» 960101000000 µ5.wav")), 2);
    // The missing name carries a later stamp than any entry, yet only the entries are compared, so
    // the first of the latest ones is chosen.
    EXPECT_EQ(RecordedCallIndex(list, QStringLiteral("Gone» 970101000000 µ5.wav")), 0);
    EXPECT_EQ(RecordedCallIndex(list, QString()), 0);
    EXPECT_EQ(RecordedCallIndex(CallList(), QStringLiteral("NEW » 961231235959 µ0.wav")),
              std::nullopt);
}

TEST(StampNumber, IsTheTwelveDigitsAsOneNumber)
{
    EXPECT_EQ(stampNumber(u"961231235959"), 961231235959ull);
    // Leading zeros add nothing, which is why a stamp from year 00 is smaller than one from 99.
    EXPECT_EQ(stampNumber(u"000101000000"), 101000000ull);
    // The largest value 64 bits can hold is still read in full; one more gives 0. A leading space
    // also gives 0, as no digit stands first.
    EXPECT_EQ(stampNumber(u"18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(stampNumber(u"18446744073709551616"), 0ull);
    EXPECT_EQ(stampNumber(u" 961231235959"), 0ull);
}

// After a recording Stop highlights the call with the latest stamp, whichever row the sort
// gave it.
TEST_F(TransportTest, StopHighlightsTheNewestCallInTheSortedList)
{
    // Stamps and names are set at odds: Zulu sorts last but is one second older than the coming
    // recording, and Mike's year 00 reads as the oldest.
    addCall(QStringLiteral("Zulu» 961231235958 µ1000.wav"), 1000);
    addCall(QStringLiteral("Alpha» 960101000000 µ1000.wav"), 1000);
    addCall(QStringLiteral("Mike» 000101000000 µ1000.wav"), 1000);
    start();
    click(TransportCommand::Record);
    // 800 frames at 8000 Hz are 100 ms, the length that ends the new file's name below.
    capture(800);
    click(TransportCommand::Stop);
    ASSERT_EQ(w().callLog()->callList().size(), 4u);
    EXPECT_EQ(w().callLog()->callList()[2].Description(), QStringLiteral("NEW"));
    // Sorted by description the rows are Alpha, Mike, NEW, Zulu, so the new call is neither first
    // nor last, and a highlight left on either end would show.
    EXPECT_EQ(w().G1()->CurrentRow(), 2);
    EXPECT_TRUE(w().MCI1()->fileName().endsWith(QStringLiteral("NEW » 961231235959 µ100.wav")));
}

} // namespace
