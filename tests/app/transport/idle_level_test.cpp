// The input level on its own bar between calls, from the simulated capture device the recorder
// keeps open while no call records, and while a call records.
#include "app/transport/idle_input_level.h"
#include "app/transport/input_level_bar.h"
#include "app/transport/input_watch.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/sound_server.h"

#include <QAccessible>

#include <chrono>

namespace {

using namespace std::chrono_literals;

class IdleLevelTest : public TransportTest
{
protected:
    // The program with a minute's call open, its input kept open by the recorder.
    void startWithCallOpen()
    {
        addLongCall();
        start();
        pick(0);
        // The recorder opens its input once the calls in hand are done.
        processEventsFor(20ms);
    }
    InputLevelBar &bar()
    {
        return *panel().findChild<InputLevelBar *>(QStringLiteral("barInputLevel"));
    }
    // The level's timer fires, a tick's worth of input having arrived before it.
    void idleTick(bool delivering = true)
    {
        wave.advanceClock(IdleInputLevel::IntervalMs);
        if (delivering)
            capture(816);
        QMetaObject::invokeMethod(w().findChild<QTimer *>(QStringLiteral("tmrInputLevel")),
                                  "timeout", Qt::DirectConnection);
    }
    QString accessibleValue()
    {
        return QAccessible::queryAccessibleInterface(&bar())->text(QAccessible::Value);
    }
};

TEST_F(IdleLevelTest, TheBarFollowsTheInputWhileACallIsOpen)
{
    startWithCallOpen();
    ASSERT_EQ(w().MCI1()->mode(), PlayerMode::Stopped) << "the call is open";
    ASSERT_TRUE(w().tapevine()->inputOpen().value_or(false));
    ASSERT_FALSE(recording());

    const struct
    {
        int level;
        const char *words;
        bool clipped;
    } steps[] = {
        {8000, "-12 dB", false},        {1036, "-30 dB", false},         {0, "silent", false},
        {32767, "0 dB, clipped", true}, {4000, "-18 dB, clipped", true},
    };
    for (const auto &s : steps) {
        wave.setLevel(s.level);
        idleTick();
        ASSERT_TRUE(bar().level()) << s.level;
        // However the recording format is set, the level comes within one 8-bit step.
        EXPECT_NEAR(*bar().level(), s.level, 258) << s.level;
        EXPECT_EQ(bar().clipped(), s.clipped) << s.level;
        EXPECT_EQ(accessibleValue(), QString::fromLatin1(s.words)) << s.level;
    }
    // The clip mark stays as long as it does while recording, then goes.
    for (int i = 2; i < InputWatch::ClipHoldTicks; ++i)
        idleTick();
    EXPECT_TRUE(bar().clipped());
    idleTick();
    EXPECT_FALSE(bar().clipped());
    EXPECT_EQ(accessibleValue(), QStringLiteral("-18 dB"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar())->text(QAccessible::Name),
              QStringLiteral("Input level"));
    EXPECT_FALSE(bar().geometry().intersects(panelView(panel()).sldrPlayback->geometry()))
        << "the bar stands clear of the slider, where the call's shape is";
}

TEST_F(IdleLevelTest, TheBarIsEmptyWhileTheInputIsNotOpen)
{
    startWithCallOpen();
    wave.setLevel(8000);
    idleTick();
    ASSERT_TRUE(bar().level());

    w().tapevine()->setInputOpen(false);
    processEventsFor(20ms);
    idleTick();
    EXPECT_FALSE(bar().level()) << "a closed input reads as nothing, not as silence";
    EXPECT_FALSE(bar().clipped());
    EXPECT_EQ(accessibleValue(), QStringLiteral("off"));

    w().tapevine()->setInputOpen(true);
    processEventsFor(20ms);
    idleTick();
    ASSERT_TRUE(bar().level());
    EXPECT_NEAR(*bar().level(), 8000, 258);
}

// Between calls the bar is this reader's; during one it is the recording's, and the level's
// timer takes no peak from it.
TEST_F(IdleLevelTest, ARecordingKeepsTheBarAndHandsItBackAtStop)
{
    startWithCallOpen();
    wave.setLevel(2000);
    idleTick();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (const int level : {20000, 6000}) {
        wave.setLevel(level);
        idleTick();
        tick();
        ASSERT_TRUE(bar().level()) << level;
        EXPECT_NEAR(*bar().level(), level, 258) << "the recording's tick still sees the peak";
    }
    click(TransportCommand::Stop);
    ASSERT_FALSE(recording());
    wave.setLevel(12000);
    idleTick();
    ASSERT_TRUE(bar().level());
    EXPECT_NEAR(*bar().level(), 12000, 258) << "the level shows again after Stop";
}

} // namespace
