// A recording through PulseAudio from a server of the test's own that is stopped, started
// again, killed and started again while the control records: the control connects again each
// time, the time without a server is kept as silence, and the file is as long as the clock
// says.
#include "tests/control/audio_recording.h"
#include "tests/control/recording_format.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;
// The program's buffers: four bytes for every sample per second, a second each here.
constexpr std::int32_t ProgramBuffer = programBufferSize(44100);

// The stopped recording's file holds as much as the clock ran, within what the server hands
// over at once and `slack` seconds more, the tone at its end, and the time input was missing
// within the bounds given.
void expectInStep(CTapevineCtrl &ctrl, const QString &path, const QElapsedTimer &clock,
                  double slack, double leastMissing, double leastPresent)
{
    const double clockSeconds = double(clock.elapsed()) / 1000;
    const double missingSeconds = ctrl.InputMissingMs() / 1000.0;
    const SoundFile file = readSoundFile(path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    const double fileSeconds = double(file.frames) / file.sampleRate;
    std::cout << "recorded for " << clockSeconds << " s by the clock; the file holds "
              << fileSeconds << " s, of which input was missing for " << missingSeconds << " s\n";
    // The ends of a recording are uncertain by what the server hands over at once.
    EXPECT_NEAR(fileSeconds, clockSeconds, slack + soundServerDeliverySeconds())
        << "the file is not in step with the clock";
    EXPECT_GE(missingSeconds, leastMissing);
    EXPECT_LT(missingSeconds, clockSeconds - leastPresent);

    // The tone recorded at the end is the tone.
    const std::size_t lastSecond = std::size_t(file.sampleRate);
    ASSERT_GT(file.firstChannel.size(), lastSecond);
    const std::vector<double> tail(file.firstChannel.end() - std::ptrdiff_t(lastSecond) + 2205,
                                   file.firstChannel.end() - 2205);
    EXPECT_NEAR(toneFrequency(tail, file.sampleRate), ToneHz, ToneHz / 100);
}

// Runs pactl against a server; its output.
QString pactl(const QString &server, const QStringList &arguments, bool *ok)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), server} + arguments);
    *ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(ReconnectAudioTest, RecordingGoesOnAcrossAServerStoppedKilledAndStartedAgain)
{
    REQUIRE_SOUND_SERVER();
    PrivateServerRecording rec;
    ASSERT_NO_FATAL_FAILURE(rec.start(ToneHz, 60, ProgramBuffer));
    // The recorder finds the server as the program would: through its environment, every time
    // it connects.
    ScopedEnv pulseServer("PULSE_SERVER", rec.server.address().toUtf8());
    CTapevineCtrl &ctrl = rec.recording.ctrl();
    ASSERT_EQ(ctrl.RecordStart(), -1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(processEventsUntil([&] { return ctrl.InputLost(); }, 1500ms))
        << "input lost while the server was well";

    // Each way the server goes: its input is lost within a second and a half, and flows again
    // once a server answers at the address.
    const std::pair<const char *, void (PrivateSoundServer::*)()> ends[] = {
        {"stopped", &PrivateSoundServer::stop}, {"killed", &PrivateSoundServer::kill}};
    for (const auto &[how, end] : ends) {
        SCOPED_TRACE(how);
        rec.tone.reset();
        (rec.server.*end)();
        EXPECT_TRUE(processEventsUntil([&] { return ctrl.InputLost(); }, 1500ms))
            << "no input lost once the server was " << how;
        processEventsFor(1000ms);
        EXPECT_TRUE(ctrl.InputLost()) << "still no server";
        ASSERT_TRUE(rec.server.restart()) << rec.server.error().toStdString();
        ASSERT_NO_FATAL_FAILURE(rec.playTone(ToneHz, 60));
        EXPECT_TRUE(processEventsUntil([&] { return !ctrl.InputLost(); }, 5000ms))
            << "input does not flow again after the server was " << how << " and started again";
        EXPECT_TRUE(ctrl.recording());
        processEventsFor(1000ms);
    }

    EXPECT_EQ(ctrl.RecordStop(), -1);
    expectInStep(ctrl, rec.recording.path, clock, 0.05, 2.0, 2.0);
}

// The source being recorded goes away while another becomes the default: the recording takes
// the new default source, and keeps in step.
TEST(ReconnectAudioTest, RecordingFollowsTheDefaultSourceWhenItsSourceGoes)
{
    REQUIRE_SOUND_SERVER();
    PrivateServerRecording rec;
    ASSERT_NO_FATAL_FAILURE(rec.start(ToneHz, 60, ProgramBuffer));
    const QString server = rec.server.address();
    ScopedEnv pulseServer("PULSE_SERVER", server.toUtf8());
    CTapevineCtrl &ctrl = rec.recording.ctrl();
    ASSERT_EQ(ctrl.RecordStart(), -1);
    QElapsedTimer clock;
    clock.start();
    processEventsFor(1500ms);

    bool ok = false;
    QString module;
    for (const QString &line :
         pactl(server, {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")},
               &ok)
             .split(u'\n')) {
        if (line.contains(QStringLiteral("source_name=ondavox_in")))
            module = line.section(u'\t', 0, 0);
    }
    ASSERT_TRUE(ok && !module.isEmpty()) << "the source's module is not listed";
    pactl(server,
          {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
           QStringLiteral("source_name=ondavox_other"),
           QStringLiteral("master=ondavox_null.monitor")},
          &ok);
    ASSERT_TRUE(ok) << "cannot make a second source";
    pactl(server, {QStringLiteral("set-default-source"), QStringLiteral("ondavox_other")}, &ok);
    ASSERT_TRUE(ok);
    pactl(server, {QStringLiteral("unload-module"), module}, &ok);
    ASSERT_TRUE(ok) << "cannot take the first source away";

    processEventsFor(3000ms);
    EXPECT_FALSE(ctrl.InputLost()) << "no input from the new default source";
    EXPECT_TRUE(ctrl.recording());
    EXPECT_EQ(ctrl.RecordStop(), -1);
    // Moving the stream, the server drops what it had on the way from the old source, as much
    // as that source's latency, unseen by any client.
    expectInStep(ctrl, rec.recording.path, clock, 0.2, 0.0, 3.0);
}

} // namespace
