#pragma once

// Support for the tests that record real audio through a PulseAudio server: whether one is
// there, a tone to record, a second server to kill, and reading back what was recorded.
// test.sh starts a private server whose default sink is a null sink and whose default source
// is that sink's monitor, so a tone played into the default sink is what a recording captures.
//
// This part of test_support uses libpulse and libsndfile: a test that uses it links
// PkgConfig::PULSE and PkgConfig::SNDFILE.

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QProcess;
class QTemporaryDir;
struct pa_simple;

// Whether a PulseAudio server answers at `server`, a libpulse server string, or where a client
// would look now when it is empty (PULSE_SERVER first). Never starts a server.
bool soundServerReachable(const QString &server = {});

// The most audio the default server hands a recording of its default source at once, in
// seconds, measured once per process: a few milliseconds on PulseAudio, a whole period of its
// graph on PipeWire. A recording's ends are uncertain by as much.
double soundServerDeliverySeconds();

// A source as `pactl list sources` shows it, a reader independent of the program's own.
struct ListedSource
{
    QString name;
    QString description;
    friend bool operator==(const ListedSource &, const ListedSource &) = default;
};
// The default server's sources in the order pactl lists them; none where pactl fails.
std::vector<ListedSource> pactlSources();

// Skips the test, rather than failing it, where no sound server runs: outside test.sh.
#define REQUIRE_SOUND_SERVER()                                                                     \
    do {                                                                                           \
        if (!soundServerReachable())                                                               \
            GTEST_SKIP() << "no PulseAudio server reachable: run ./test.sh, which starts one";     \
    } while (false)

// Sets an environment variable while it lives; the previous value, or its absence, comes back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

// Plays a sine tone into a server's default sink (the default server's when `server` is
// empty) from a thread of its own, for `seconds` or until stopped. The stream is connected
// and its first part written when the constructor returns, so the tone is under way before a
// recording that follows starts. It ends on its own when the server goes away.
class TonePlayer
{
public:
    static constexpr unsigned Rate = 44100;
    static constexpr unsigned Channels = 2;

    TonePlayer(double frequency, double seconds, const QString &server = {});
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    bool started() const { return m_stream != nullptr; }
    const QString &error() const { return m_error; }
    void stop();

private:
    bool writeFrames(std::uint64_t frames);
    void run();

    double m_frequency;
    std::uint64_t m_totalFrames;
    std::uint64_t m_written = 0;
    pa_simple *m_stream = nullptr;
    QString m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// A sound server of the test's own, beside the one test.sh runs: its own folder and socket and
// the same null sink and source, so a test can kill it without disturbing others. PulseAudio,
// or where the tests run against PipeWire (scripts/pipewire-audio-tests) a PipeWire server.
class PrivateSoundServer
{
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    // Whether it came up and answers; error() tells why not, with the server's log.
    bool running() const { return m_running; }
    const QString &error() const { return m_error; }
    // The server string clients connect with (for PULSE_SERVER).
    const QString &address() const { return m_address; }
    // Kills the server with SIGKILL, all its processes at once, as a crash would end it, and
    // waits until it is gone.
    void kill();
    // Stops all its processes with SIGSTOP, as a server that hangs would stand, and lets them
    // go on again with SIGCONT.
    void freeze();
    void thaw();
    // Ends the server as its service would be stopped, with SIGTERM, and waits until it is gone.
    void stop();
    // Starts a server that has ended again, at the same address, and waits until it answers;
    // whether it did (error() tells why not).
    bool restart();

private:
    void launch();
    QString logText() const;
    void signalAll(int signal);
    void endWith(int signal);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_error;
    bool m_running = false;
};

// A sound file as libsndfile, an independent reader, sees it, with the samples of its first
// channel scaled to -1..1.
struct SoundFile
{
    bool opened = false;
    QString error;
    std::int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // SF_FORMAT_* major | subtype
    std::vector<double> firstChannel;
};
SoundFile readSoundFile(const QString &path);

// The first channel of interleaved PCM as the wave input delivers it (unsigned 8-bit or
// signed little-endian 16-bit), scaled to -1..1.
std::vector<double> firstChannelOfPcm(const char *data, std::size_t bytes, int bitsPerSample,
                                      int channels);

// The frequency of a tone: whole cycles between the first and the last rising zero crossing
// over the time between them, crossings placed between samples and counted with hysteresis so
// noise near zero does not count. Silence at either end does not change the result. 0 when
// there are fewer than two crossings.
double toneFrequency(const std::vector<double> &samples, double sampleRate);

// How steadily a recording holds a sine tone of a known frequency, window by window. A stretch
// of input lost or repeated anywhere shifts the tone's phase from there on, and a gap filled
// with silence lowers its level.
struct ToneSteadiness
{
    int windows = 0;
    double largestPhaseStep = 0; // radians, between neighbouring windows
    double largestStepAtSeconds = 0;
    double lowestLevel = 0; // the tone's amplitude in the quietest window
    double highestLevel = 0;
};
ToneSteadiness toneSteadiness(const std::vector<double> &samples, double sampleRate,
                              double frequency, double windowSeconds = 0.02);

// CPU time this process has used, all threads together.
double processCpuSeconds();

// Runs the Qt event loop of this thread for the given time, so posted events are handled.
void processEventsFor(std::chrono::milliseconds time);
// Runs it until done() holds or the limit has passed; whether done() held.
bool processEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit);

// Aborts the process when it still lives after the limit, so a call that hangs fails the test
// run instead of blocking it.
class Watchdog
{
public:
    Watchdog(std::chrono::seconds limit, std::string what);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
