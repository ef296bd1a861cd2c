// The main window playing a call through PulseAudio from a server of the test's own, which is
// killed mid-play: the transport leaves the look of playing, the operator is told, the next call
// records, and once the server is back the call plays again.
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/sound_server.h"

namespace {

using namespace std::chrono_literals;

class PlaybackLostAudioTest : public TransportTest
{
protected:
    // Outlives the window, whose player plays through it.
    std::unique_ptr<player::Backend> pulse;
};

TEST_F(PlaybackLostAudioTest, AServerKilledUnderAPlayGivesTheStopLookAndRecordWorks)
{
    REQUIRE_SOUND_SERVER();
    Watchdog watchdog(90s, "a server killed under a play of the main window");
    PrivateSoundServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
    pulse = player::makePulseBackend();
    player::setActiveBackend(pulse.get());
    addLongCall();
    start();
    pick(0);

    transport().KeyDown(Qt::Key_F8);
    ASSERT_EQ(enabledButtons(), PlayLook);
    ASSERT_TRUE(processEventsUntil([&] { return w().MCI1()->mediaPosition() >= 500; }, 10s));
    server.kill();
    EXPECT_TRUE(processEventsUntil([&] { return enabledButtons() == StopLook; }, 10s))
        << "still " << enabledButtons().toStdString();
    EXPECT_EQ(w().MCI1()->mode(), PlayerMode::Stopped);
    const int heard = w().MCI1()->mediaPosition();
    EXPECT_GE(heard, 500);
    EXPECT_EQ(panelView(panel()).sldrPlayback->value(), heard);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Playback stopped at ")))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith(QStringLiteral(" seconds: the sound server went away.")))
        << shown[0].text.toStdString();

    // The next call records from the capture device.
    transport().KeyDown(Qt::Key_F11);
    EXPECT_TRUE(recording());
    capture(8000);
    clock += 1000;
    transport().KeyDown(Qt::Key_Escape);
    EXPECT_FALSE(recording());
    EXPECT_EQ(enabledButtons(), StopLook);

    // The server back, the call just recorded plays.
    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    transport().KeyDown(Qt::Key_F8);
    EXPECT_EQ(enabledButtons(), PlayLook);
    EXPECT_TRUE(processEventsUntil([&] { return enabledButtons() == StopLook; }, 10s))
        << "the second of the new call plays to its end";
    EXPECT_EQ(shown.size(), 1u);
}

} // namespace
