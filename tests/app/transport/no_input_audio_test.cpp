// The main window recording a call through PulseAudio from a server of the test's own, which is
// killed mid-call and started again: NO INPUT while it is gone and not after, the operator told
// at Stop, and the call file's audio as long as its name says.
#include "platform/mmtime/mm_time.h"
#include "tests/app/transport/transport_fixture.h"
#include "tests/support/sound_server.h"

#include <iostream>

namespace {

using namespace std::chrono_literals;

// Works against a real sound server instead of captured test data, so the waits in the test are
// real time.
class NoInputAudioTest : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        // Has to follow the base SetUp: a driver set there would otherwise stay active, and the
        // recording would not go through the server the test kills.
        wavein::setActiveDriver(nullptr);
    }
};

TEST_F(NoInputAudioTest, ACallAcrossAServerKilledAndStartedAgainKeepsItsLength)
{
    REQUIRE_SOUND_SERVER();
    PrivateSoundServer server;
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ScopedEnv pulseServer("PULSE_SERVER", server.address().toUtf8());
    auto tone = std::make_unique<TonePlayer>(440, 60, server.address());
    ASSERT_TRUE(tone->started()) << tone->error().toStdString();

    start();
    transport().setMilliseconds([] { return mmtime::timeGetTime(); });
    AutoSizeLabel &caption = *panelView(panel()).lblCurrentCaption;
    const auto captionIs = [&](const char *text) {
        return caption.text() == QString::fromLatin1(text);
    };
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    EXPECT_FALSE(processEventsUntil([&] { return captionIs("NO INPUT"); }, 1500ms))
        << "NO INPUT while the server was well";

    tone.reset();
    server.kill();
    EXPECT_TRUE(processEventsUntil([&] { return captionIs("NO INPUT"); }, 2000ms))
        << "no NO INPUT once the server was killed";
    processEventsFor(1000ms);
    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    tone = std::make_unique<TonePlayer>(440, 60, server.address());
    ASSERT_TRUE(tone->started()) << tone->error().toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return captionIs("Record Time"); }, 5000ms))
        << "NO INPUT stays after the server answers again";
    processEventsFor(1500ms);
    EXPECT_TRUE(shown.empty()) << "nothing is said while the call records";

    click(TransportCommand::Stop);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Information);
    EXPECT_EQ(shown[0].title, QStringLiteral("Ondavox"));
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Input was missing for ")))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.endsWith(
        QStringLiteral(" seconds of this call; the time is kept as silence.")));

    const QStringList files = callFiles();
    ASSERT_EQ(files.size(), 1);
    const QString name = files[0];
    const QString prefix = QStringLiteral("NEW » 961231235959 µ");
    ASSERT_TRUE(name.startsWith(prefix) && name.endsWith(QStringLiteral(".wav")))
        << name.toStdString();
    const int nameMs = name.mid(prefix.size(), name.size() - prefix.size() - 4).toInt();
    const double clockSeconds = double(transport().recorder().recordingStoppedAt() -
                                       transport().recorder().recordingStartedAt()) /
                                1000;
    const SoundFile audio = readSoundFile(pathOf(name));
    ASSERT_TRUE(audio.opened) << audio.error.toStdString();
    const double fileSeconds = double(audio.frames) / audio.sampleRate;
    std::cout << "recorded for " << clockSeconds << " s by the clock, " << nameMs / 1000.0
              << " s by the name; the file holds " << fileSeconds << " s; "
              << shown[0].text.toStdString() << "\n";
    // Named for what the file holds, as the player measures it; the file within 50 ms of the
    // clock, the gap kept as silence.
    EXPECT_EQ(nameMs, int(audio.frames * 1000 / audio.sampleRate));
    EXPECT_NEAR(fileSeconds, clockSeconds, 0.05 + soundServerDeliverySeconds())
        << "the audio is not as long as the call was recording";
}

} // namespace
