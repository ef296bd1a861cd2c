// A recording through PulseAudio from a server of the test's own whose input goes missing for a
// while mid-call, with the connection kept: its source suspended, or the server frozen. The time
// without input is in the file as silence, so the file keeps in step with the clock and a tone
// that starts after the gap is where the clock puts it.
#include "tests/control/audio_recording.h"
#include "tests/control/recording_format.h"
#include "tests/control/timed_tone.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace {

using namespace std::chrono_literals;

constexpr double ToneHz = 440;
constexpr std::int32_t ProgramBuffer = programBufferSize(44100);
constexpr auto GapTime = 3000ms;
// How far the file may be from the clock, and a tone from where the clock puts it.
constexpr double InStepSeconds = 0.05;
// A sample above this is the tone (played at half of full scale), not the silence around it.
constexpr double ToneOnset = 0.1;

bool pactl(const QString &server, const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), server} + arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Gap
{
    const char *what;
    std::function<bool(PrivateSoundServer &)> begin;
    std::function<bool(PrivateSoundServer &)> end;
    // Whether, once begun, the gap holds the input back: PipeWire's PulseAudio service takes
    // the suspension of a source that a stream records and keeps it running, delivering on.
    std::function<bool(PrivateSoundServer &)> holdsInput;
};

void PrintTo(const Gap &g, std::ostream *os)
{
    *os << g.what;
}

bool suspendSource(PrivateSoundServer &server, bool suspend)
{
    return pactl(server.address(), {QStringLiteral("suspend-source"), QStringLiteral("ondavox_in"),
                                    suspend ? QStringLiteral("1") : QStringLiteral("0")});
}

// Whether the server lists the test's source as suspended.
bool sourceSuspended(PrivateSoundServer &server)
{
    QProcess p;
    p.start(QStringLiteral("pactl"),
            {QStringLiteral("-s"), server.address(), QStringLiteral("list"),
             QStringLiteral("sources"), QStringLiteral("short")});
    if (!p.waitForFinished(10000))
        return false;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() >= 5 && fields[1] == QStringLiteral("ondavox_in"))
            return fields.last().trimmed() == QStringLiteral("SUSPENDED");
    }
    return false;
}

class GapAudioTest : public ::testing::TestWithParam<Gap>
{
};

// The seconds into the samples from which the tone sounds, at or after `from`; -1 when it
// never does.
double toneStart(const std::vector<double> &samples, double rate, double from)
{
    for (std::size_t i = std::size_t(from * rate); i < samples.size(); ++i)
        if (std::abs(samples[i]) > ToneOnset)
            return double(i) / rate;
    return -1;
}

TEST_P(GapAudioTest, TheTimeWithoutInputIsSilenceAndTheCallKeepsInStep)
{
    REQUIRE_SOUND_SERVER();
    const Gap &gap = GetParam();
    PrivateServerRecording rec;
    ASSERT_NO_FATAL_FAILURE(rec.start(ToneHz, 60, ProgramBuffer));
    ScopedEnv pulseServer("PULSE_SERVER", rec.server.address().toUtf8());
    CTapevineCtrl &ctrl = rec.recording.ctrl();
    ASSERT_EQ(ctrl.RecordStart(), -1);
    QElapsedTimer clock;
    clock.start();
    const auto began = TimedTone::Clock::now();
    processEventsFor(2000ms);

    // The tone ends before the gap, so the tone heard after it is the one started then. What
    // the server still holds of it is heard out first: PipeWire's PulseAudio service plays on
    // what it had of a stream that has gone (about half a second after 2 s of it), and a server
    // frozen before then plays the rest when it is thawed.
    rec.tone.reset();
    processEventsFor(1000ms);
    ASSERT_TRUE(gap.begin(rec.server)) << "cannot begin the gap";
    processEventsFor(GapTime / 2);
    const bool held = gap.holdsInput(rec.server);
    processEventsFor(GapTime / 2);
    ASSERT_TRUE(gap.end(rec.server)) << "cannot end the gap";
    processEventsFor(1000ms);
    // The tone after the gap is placed on the clock by ear: a new stream is heard a while after
    // it starts, on PipeWire two of its periods (about 0.3 s).
    const TimedTone after(ToneHz, TimedTone::Clock::now() + 60s);
    ASSERT_TRUE(after.started()) << after.error().toStdString();
    const double toneAt = std::chrono::duration<double>(after.heardFrom() - began).count();
    processEventsFor(2000ms);
    ASSERT_EQ(ctrl.RecordStop(), -1);
    const double clockSeconds = double(clock.elapsed()) / 1000;

    const SoundFile file = readSoundFile(rec.recording.path);
    ASSERT_TRUE(file.opened) << file.error.toStdString();
    const double fileSeconds = double(file.frames) / file.sampleRate;
    const double missingSeconds = ctrl.InputMissingMs() / 1000.0;
    const double heardAt = toneStart(file.firstChannel, file.sampleRate, 2.5);
    std::cout << gap.what << ": recorded for " << clockSeconds << " s by the clock; the file holds "
              << fileSeconds << " s, input missing for " << missingSeconds
              << " s; the tone heard from " << toneAt << " s by ear is in the file from " << heardAt
              << " s\n";
    const double slack = InStepSeconds + soundServerDeliverySeconds();
    EXPECT_NEAR(fileSeconds, clockSeconds, slack) << "the file is not in step with the clock";
    const double gapSeconds = std::chrono::duration<double>(GapTime).count();
    if (held)
        EXPECT_GE(missingSeconds, gapSeconds - 0.5) << "the gap is not counted as missing input";
    else
        EXPECT_LT(missingSeconds, 0.5) << "input the server went on delivering is counted missing";
    EXPECT_NEAR(heardAt, toneAt, slack) << "the tone after the gap is out of its place";
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, GapAudioTest,
    ::testing::Values(Gap{"source suspended",
                          [](PrivateSoundServer &s) { return suspendSource(s, true); },
                          [](PrivateSoundServer &s) { return suspendSource(s, false); },
                          sourceSuspended},
                      Gap{"server frozen",
                          [](PrivateSoundServer &s) {
                              s.freeze();
                              return true;
                          },
                          [](PrivateSoundServer &s) {
                              s.thaw();
                              return true;
                          },
                          [](PrivateSoundServer &) { return true; }}),
    [](const ::testing::TestParamInfo<Gap> &info) {
        return info.index == 0 ? std::string("SourceSuspended") : std::string("ServerFrozen");
    });

} // namespace
