/*
 * Drives PulseAudio and sound files for the audio tests and measures what a recording holds.
 * TonePlayer writes the first part of a sine itself and then leaves the stream to a thread, which
 * has to be joined before the stream is freed. PrivateSoundServer starts a server in a process
 * group of its own, polls it with soundServerReachable() until it answers, and later signals that
 * whole group. The analysis functions turn a file or raw PCM into samples of one channel and work
 * out the tone's frequency and steadiness from those. Waiting is done by running the Qt event loop
 * in short slices, so the calling thread's own events are handled meanwhile.
 */
#include "tests/support/sound_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/simple.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <sndfile.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>

namespace {

QByteArray serverBytes(const QString &server)
{
    return server.toUtf8();
}

// The pointer returned points into the caller's array, so callers keep the result of serverBytes()
// in a named local until libpulse has used it. Null makes libpulse choose the server itself, which
// an empty string would not plainly ask for.
const char *serverOrDefault(const QByteArray &server)
{
    return server.isEmpty() ? nullptr : server.constData();
}

} // namespace

bool soundServerReachable(const QString &server)
{
    // A context of our own rather than a stream: it can be told not to start a server, and a
    // connection that hangs is given up after a few seconds.
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ondavox tests");
    const QByteArray address = serverBytes(server);
    bool ready = false;
    if (context && pa_context_connect(context, serverOrDefault(address), PA_CONTEXT_NOAUTOSPAWN,
                                      nullptr) >= 0) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!elapsed.hasExpired(3000)) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            // The poll timeout is in microseconds: it wakes at least every 100 ms, so the 3 s
            // limit above is looked at even when the server sends nothing.
            if (pa_mainloop_prepare(loop, 100 * 1000) < 0 || pa_mainloop_poll(loop) < 0 ||
                pa_mainloop_dispatch(loop) < 0)
                break;
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

namespace {

// Records the default source for a while, looking every 2 ms at what has arrived.
double measureDelivery()
{
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Ondavox tests");
    double largest = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    // Does not block (second argument 0), so the loops below keep their own time with usleep() and
    // can give up on a silent server.
    const auto iterate = [&] { return pa_mainloop_iterate(loop, 0, nullptr) >= 0; };
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (pa_context_get_state(context) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && !elapsed.hasExpired(3000) &&
               iterate())
            usleep(1000);
    }
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
        pa_buffer_attr attr{};
        attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        // Asks for fragments of 20 ms: 44100 frames/s × 4 bytes × 0.02 s = 3528 bytes. The fields
        // set to -1 above leave the choice to the server.
        attr.fragsize = std::uint32_t(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &spec));
        pa_stream *stream = pa_stream_new(context, "Delivery", &spec, nullptr);
        std::size_t arrived = 0;
        pa_stream_set_read_callback(
            stream,
            [](pa_stream *s, std::size_t, void *count) {
                const void *data = nullptr;
                std::size_t n = 0;
                // Emptied in a loop because several fragments may be waiting. A hole in the stream
                // comes with null data but a length, and it counts as arrived and has to be
                // dropped like any other fragment.
                while (pa_stream_peek(s, &data, &n) >= 0 && n > 0) {
                    *static_cast<std::size_t *>(count) += n;
                    pa_stream_drop(s);
                }
            },
            &arrived);
        pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY);
        elapsed.restart();
        while (!elapsed.hasExpired(800) && PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            // Each round starts from zero and handles everything pending, so `arrived` is what
            // came in at one look. The largest round is kept: 3528 bytes in one round are 3528 /
            // 176400 = 0.02 s.
            arrived = 0;
            while (pa_mainloop_iterate(loop, 0, nullptr) > 0) {
            }
            largest = std::max(largest, double(arrived) / pa_bytes_per_second(&spec));
            usleep(2000);
        }
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return largest;
}

} // namespace

std::vector<ListedSource> pactlSources()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sources")});
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        return {};
    std::vector<ListedSource> sources;
    const QString name = QStringLiteral("Name: ");
    const QString description = QStringLiteral("Description: ");
    // Relies on pactl printing a source's name before its description: a name opens a new entry,
    // and a description goes to the entry opened last. A description before the first name is
    // ignored.
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n')) {
        const QString field = line.trimmed();
        if (field.startsWith(name))
            sources.push_back({field.mid(name.size()), QString()});
        else if (field.startsWith(description) && !sources.empty())
            sources.back().description = field.mid(description.size());
    }
    return sources;
}

double soundServerDeliverySeconds()
{
    // Measured by the first caller, which waits for it, and kept for the rest of the process: a
    // later change of PULSE_SERVER does not bring a new measurement. It is 0 where no server could
    // be reached.
    static const double seconds = measureDelivery();
    return seconds;
}

// The old value is read in the initialisers, before the body overwrites it. m_wasSet is kept
// beside it because qgetenv() gives an empty array both for an unset variable and for one set to
// nothing, and the destructor has to tell them apart.
ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

namespace {

constexpr double ToneAmplitude = 0.5;
// The part written before the constructor returns and what the server holds ahead: enough
// that a busy test machine does not starve the stream, which would put gaps into the tone.
// Playback starts once it is written, so a longer lead does not delay the tone.
constexpr unsigned ToneLeadMs = 250;
// 441 frames, or 10 ms. run() looks at m_stopping between chunks, so a larger chunk would make
// stop() wait longer.
constexpr unsigned ToneChunkFrames = TonePlayer::Rate / 100;

} // namespace

TonePlayer::TonePlayer(double frequency, double seconds, const QString &server)
    : m_frequency(frequency), m_totalFrames(std::uint64_t(seconds * Rate))
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = Rate;
    spec.channels = Channels;
    // Multiplied before dividing so that nothing is rounded away: 44100 × 250 / 1000 = 11025
    // frames, times 2 channels and 2 bytes = 44100 bytes.
    const std::uint32_t leadBytes = Rate * ToneLeadMs / 1000 * Channels * 2;
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = leadBytes;
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);

    const QByteArray address = serverBytes(server);
    int error = 0;
    m_stream = pa_simple_new(serverOrDefault(address), "Ondavox tests", PA_STREAM_PLAYBACK, nullptr,
                             "Test tone", &spec, nullptr, &attr, &error);
    if (!m_stream) {
        m_error = QStringLiteral("cannot open a playback stream: %1").arg(pa_strerror(error));
        return;
    }
    // Writing the lead fills the stream's start threshold, so the server plays it right away.
    if (!writeFrames(Rate * ToneLeadMs / 1000)) {
        // Clearing the pointer makes started() report the failure and keeps the destructor from
        // freeing the stream a second time.
        pa_simple_free(m_stream);
        m_stream = nullptr;
        return;
    }
    // Started last, when the stream and the lead are in place. From here on m_written belongs to
    // this thread, which continues the count where the constructor left it.
    m_thread = std::thread([this] { run(); });
}

TonePlayer::~TonePlayer()
{
    // The thread may be inside pa_simple_write(), so it is joined before the stream is freed.
    stop();
    if (m_stream)
        pa_simple_free(m_stream);
}

void TonePlayer::stop()
{
    // May be called more than once, and also when the constructor failed: a thread that never ran
    // or is already joined is not joinable.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool TonePlayer::writeFrames(std::uint64_t frames)
{
    // Cuts the request to what is left of the tone. With 44100 frames in total and 43900 written,
    // a chunk of 441 becomes 200. The inner min keeps the unsigned subtraction from wrapping below
    // zero.
    frames = std::min(frames, m_totalFrames - std::min(m_totalFrames, m_written));
    if (frames == 0)
        return true;
    std::vector<std::int16_t> samples(std::size_t(frames) * Channels);
    const double step = 2.0 * std::numbers::pi * m_frequency / Rate;
    for (std::uint64_t i = 0; i < frames; ++i) {
        // The phase comes from the frame's position in the whole tone, not in this chunk, so the
        // sine runs on across chunk borders without a jump that toneSteadiness() would see.
        const auto value = std::int16_t(
            std::lround(ToneAmplitude * 32767.0 * std::sin(step * double(m_written + i))));
        for (unsigned c = 0; c < Channels; ++c)
            samples[std::size_t(i) * Channels + c] = value;
    }
    int error = 0;
    // Blocks while the server's buffer is full, which paces the tone.
    if (pa_simple_write(m_stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) <
        0) {
        m_error = QStringLiteral("playback stream lost: %1").arg(pa_strerror(error));
        return false;
    }
    m_written += frames;
    return true;
}

void TonePlayer::run()
{
    // Ends when the last chunk has been handed over, not when it has been heard; the stream stays
    // open until the destructor.
    while (!m_stopping && m_written < m_totalFrames) {
        if (!writeFrames(ToneChunkFrames))
            return;
    }
}

PrivateSoundServer::PrivateSoundServer()
    : m_dir(std::make_unique<QTemporaryDir>()), m_process(std::make_unique<QProcess>())
{
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("cannot create a folder: %1").arg(m_dir->errorString());
        return;
    }
    // Set once here and not in launch(), so a restarted server is found at the address clients
    // already have.
    m_address = QStringLiteral("unix:%1/native").arg(m_dir->path());
    launch();
}

void PrivateSoundServer::launch()
{
    const QString dir = m_dir->path();
    // Set where the tests run against another kind of server than PulseAudio: a program that
    // runs one like it in the folder it is given, with its socket there as `native`, and
    // creates `ready` there once it is set up.
    const QString program = qEnvironmentVariable("ONDAVOX_PRIVATE_SOUND_SERVER");
    // A server started again says afresh when it is ready.
    QFile::remove(dir + QStringLiteral("/ready"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir);
    env.remove(QStringLiteral("PULSE_SERVER"));
    // Kept off any session bus, as scripts/sound-server.sh keeps the run's server: two servers
    // on one bus (a desktop's, or the one libdbus launches for a display) claim the same names,
    // and the second exits.
    env.remove(QStringLiteral("DISPLAY"));
    // Names a socket that nothing here creates, so a connection to it fails. Merely removing the
    // variable would leave libdbus to look for a bus in other ways.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=%1/no-bus").arg(dir));
    m_process->setProcessEnvironment(env);
    // A group of its own, so that kill() ends a server of several processes at once; a test
    // that aborts (a watchdog, a crash) takes the server with it.
    m_process->setChildProcessModifier([] {
        // Runs in the child before it execs. The group gets the child's own process id as its
        // number, which is why the negated processId() reaches the whole group later. On Linux the
        // death signal follows the thread that started the child, so the server also ends when
        // that thread does.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Output and errors share one file, opened for appending so that neither overwrites the other
    // and the text from before a restart stays for logText().
    m_process->setStandardOutputFile(dir + QStringLiteral("/stderr"), QIODevice::Append);
    m_process->setStandardErrorFile(dir + QStringLiteral("/stderr"), QIODevice::Append);
    if (!program.isEmpty())
        m_process->start(program, {dir});
    else
        m_process->start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--disallow-exit"), QStringLiteral("--system=false"),
             QStringLiteral("--log-level=info"),
             QStringLiteral("--log-target=file:%1/log").arg(dir), QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=ondavox_null rate=44100 channels=2"),
             QStringLiteral("-L"),
             QStringLiteral(
                 "module-remap-source source_name=ondavox_in master=ondavox_null.monitor"),
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 "
                            "auth-cookie-enabled=0 socket=%1/native")
                 .arg(dir)});
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2")
                      .arg(m_process->program(), m_process->errorString());
        return;
    }
    // PulseAudio loads the protocol module last, so once it answers it is set up.
    const auto ready = [&] {
        // For a given program the `ready` file is looked for first, and no connection is tried
        // until it exists. PulseAudio creates no such file, so there the answer alone decides.
        return (program.isEmpty() || QFile::exists(dir + QStringLiteral("/ready"))) &&
               soundServerReachable(m_address);
    };
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ready()) {
        // A server that has exited is noticed at once instead of after the full limit. The limit
        // is checked between probes, and one probe can itself take about 3 s, so the wait may run
        // somewhat past 20 s.
        if (m_process->state() != QProcess::Running || elapsed.hasExpired(20000)) {
            m_error = QStringLiteral("the second server did not come up:\n%1").arg(logText());
            kill();
            return;
        }
        // The thread's events are handled meanwhile: a recording started before goes on while
        // its server is started again.
        processEventsFor(std::chrono::milliseconds(50));
    }
    m_running = true;
}

PrivateSoundServer::~PrivateSoundServer()
{
    // Done while the folder still exists: m_dir removes it when the members are destroyed
    // afterwards. Does nothing if the server was never started or has already ended.
    kill();
}

void PrivateSoundServer::kill()
{
    endWith(SIGKILL);
}

void PrivateSoundServer::stop()
{
    // SIGTERM stays pending in a stopped process, so a frozen server has to be thawed before this
    // can end it. The SIGKILL of kill() works on a frozen one too.
    endWith(SIGTERM);
}

bool PrivateSoundServer::restart()
{
    // Ends a server that still runs, so the new one does not compete with it for the socket;
    // returns at once if there is none. The old error is cleared so that error() speaks of this
    // start alone.
    endWith(SIGKILL);
    m_error.clear();
    launch();
    return m_running;
}

void PrivateSoundServer::endWith(int signal)
{
    m_running = false;
    // Needed before the signal: processId() is 0 when nothing runs, and kill() with 0 would signal
    // the test's own process group. m_running is cleared before this, so a server that died by
    // itself is no longer reported as running either.
    if (m_process->state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(m_process->processId()), signal);
    m_process->waitForFinished(10000);
}

void PrivateSoundServer::freeze()
{
    signalAll(SIGSTOP);
}

void PrivateSoundServer::thaw()
{
    signalAll(SIGCONT);
}

void PrivateSoundServer::signalAll(int signal)
{
    // Guarded for the same reason as in endWith(). m_running is left alone, so running() stays
    // true for a frozen server although it does not answer.
    if (m_process->state() != QProcess::NotRunning)
        ::kill(-pid_t(m_process->processId()), signal);
}

QString PrivateSoundServer::logText() const
{
    QString text;
    for (const char *name : {"/stderr", "/log"}) {
        // A file that does not exist is passed over: `log` is written by PulseAudio alone, and
        // neither is there before the first start.
        QFile f(m_dir->path() + QLatin1String(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

SoundFile readSoundFile(const QString &path)
{
    SoundFile file;
    SF_INFO info{};
    SNDFILE *sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sf) {
        // With no handle to ask, libsndfile gives the error of the last failed open when passed
        // null.
        file.error = QString::fromUtf8(sf_strerror(nullptr));
        return file;
    }
    file.opened = true;
    file.frames = info.frames;
    file.sampleRate = info.samplerate;
    file.channels = info.channels;
    file.format = info.format;
    if (info.channels > 0 && info.frames > 0) {
        std::vector<double> all(std::size_t(info.frames) * std::size_t(info.channels));
        // Fewer frames may be read than the header promises. firstChannel then holds those
        // actually read, while `frames` keeps the header's count, so a test can compare the two.
        const sf_count_t read = sf_readf_double(sf, all.data(), info.frames);
        file.firstChannel.reserve(std::size_t(read));
        for (sf_count_t i = 0; i < read; ++i)
            file.firstChannel.push_back(all[std::size_t(i) * std::size_t(info.channels)]);
    }
    sf_close(sf);
    return file;
}

std::vector<double> firstChannelOfPcm(const char *data, std::size_t bytes, int bitsPerSample,
                                      int channels)
{
    std::vector<double> samples;
    // 0 when there are no channels or fewer than 8 bits per sample; the loop below would then
    // never advance.
    const std::size_t frameBytes = std::size_t(channels) * std::size_t(bitsPerSample / 8);
    if (frameBytes == 0)
        return samples;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    // Bytes at the end that do not fill a whole frame are left out.
    for (std::size_t at = 0; at + frameBytes <= bytes; at += frameBytes) {
        // Unsigned 8-bit has its zero at 128, so 0 becomes -1.0 and 255 becomes about 0.992. For
        // 16 bits the low byte comes first and the cast restores the sign: bytes 0x00 0x80 give
        // 0x8000, which is -32768 and so -1.0.
        if (bitsPerSample == 8)
            samples.push_back((int(p[at]) - 128) / 128.0);
        else
            samples.push_back(std::int16_t(p[at] | p[at + 1] << 8) / 32768.0);
    }
    return samples;
}

double toneFrequency(const std::vector<double> &samples, double sampleRate)
{
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    if (peak == 0)
        return 0;
    // Taken from the peak, so quiet and loud recordings are judged alike. It also means that noise
    // has to reach a quarter of the tone's peak to be counted.
    const double threshold = peak / 4;

    // A rising crossing counts once the signal has been below -threshold and then goes above
    // +threshold; its time is where the line between the samples around zero meets it.
    bool low = false;
    double candidate = -1;
    double first = -1;
    double last = -1;
    long crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1];
        const double b = samples[i];
        if (b < -threshold) {
            low = true;
            // Back below -threshold, so a zero crossing seen on the way was no real rise and is
            // forgotten.
            candidate = -1;
        } else if (low && a < 0 && b >= 0) {
            // For a = -0.1 at sample 9 and b = 0.3 at sample 10 the line meets zero at 9 + 0.1 /
            // 0.4 = 9.25.
            candidate = double(i - 1) + (-a) / (b - a);
        }
        // Tested apart from the branches above, not as another else: at high frequencies one step
        // can lead from below -threshold to above +threshold, and its crossing was only just
        // found.
        if (low && b > threshold && candidate >= 0) {
            if (first < 0)
                first = candidate;
            last = candidate;
            ++crossings;
            low = false;
            candidate = -1;
        }
    }
    if (crossings < 2 || last <= first)
        return 0;
    // One cycle fewer than there are crossings: 11 crossings spread over 1000 samples at 44100 Hz
    // are 10 cycles, or 441 Hz.
    return double(crossings - 1) * sampleRate / (last - first);
}

ToneSteadiness toneSteadiness(const std::vector<double> &samples, double sampleRate,
                              double frequency, double windowSeconds)
{
    // Each window is held against one reference sine running from the first sample, so the
    // phase found is the tone's lag behind it: the same in every window while nothing is lost.
    ToneSteadiness result;
    // At least one sample, so that the loop advances. 0.02 s at 44100 Hz are 882 samples. A
    // remainder shorter than a window is not looked at, and input shorter than one window leaves
    // `windows` at 0.
    const auto window = std::size_t(std::max(1.0, windowSeconds * sampleRate));
    const double step = 2 * std::numbers::pi * frequency / sampleRate;
    double previousPhase = 0;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double inPhase = 0;
        double quadrature = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            inPhase += samples[i] * std::sin(step * double(i));
            quadrature += samples[i] * std::cos(step * double(i));
        }
        // Sine squared averages one half over whole cycles, so the sum is doubled to give the
        // tone's amplitude. A window that holds no whole number of half cycles gives a slightly
        // different level.
        const double level = 2 * std::hypot(inPhase, quadrature) / double(window);
        const double phase = std::atan2(quadrature, inPhase);
        if (result.windows == 0) {
            result.lowestLevel = result.highestLevel = level;
        } else {
            result.lowestLevel = std::min(result.lowestLevel, level);
            result.highestLevel = std::max(result.highestLevel, level);
            // The difference is taken the short way round the circle: phases of 3.1 and -3.1 are
            // about 0.08 apart, not 6.2. A tone slightly off the given frequency also moves in
            // each window: 1 Hz over 0.02 s makes about 0.13 radians.
            const double jump =
                std::abs(std::remainder(phase - previousPhase, 2 * std::numbers::pi));
            if (jump > result.largestPhaseStep) {
                result.largestPhaseStep = jump;
                result.largestStepAtSeconds = double(start) / sampleRate;
            }
        }
        previousPhase = phase;
        ++result.windows;
    }
    return result;
}

double processCpuSeconds()
{
    // Meaningful as the difference between two calls. Time spent asleep or blocked does not count,
    // nor does that of child processes such as a private server.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void processEventsFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    // A precise timer, because Qt's default kind may be off by about 5 percent. It fires inside
    // exec(), so even a time of 0 ends the loop.
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool processEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tested before the limit, so one that already holds succeeds even with a
    // limit of 0. It is tested again about every 10 ms, from this thread.
    while (!done()) {
        if (elapsed.hasExpired(limit.count()))
            return false;
        processEventsFor(std::chrono::milliseconds(10));
    }
    return true;
}

Watchdog::Watchdog(std::chrono::seconds limit, std::string what)
{
    m_thread = std::thread([this, limit, what = std::move(what)] {
        std::unique_lock lock(m_mutex);
        // The predicate covers a destructor that set the flag before this wait began, whose
        // notification would otherwise be missed, as well as wake-ups without cause. False means
        // the limit passed with the flag still unset.
        if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
            std::fprintf(stderr, "watchdog: %s did not finish within %lld s; aborting\n",
                         what.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::abort();
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex so the change cannot fall between the thread's test of the flag and
        // its going to sleep. The lock is released before the join, since the thread needs it to
        // wake up.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    m_thread.join();
}
