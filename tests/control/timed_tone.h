#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct pa_simple;

// A sine tone played into the default server's default sink that falls silent at a given
// moment of the steady clock, as a recording of the default source hears it. When a written
// part is heard is learnt by listening: the tone falls silent for a moment early on, a record
// stream of its own finds that moment in its input and puts it on the clock by the pace its
// input arrives at, and each later part is heard that much later as it is written after it.
// The server's own latency figure is not used: PipeWire's PulseAudio service (0.3.65) reports
// a playback latency that grows by about a tenth of a second every second, and its writes
// block a period (170 ms) at a time, so a figure taken once was up to a period off.
class TimedTone
{
public:
    using Clock = std::chrono::steady_clock;

    // Returns once the tone is heard and placed on the clock, or has failed to be.
    TimedTone(double frequency, Clock::time_point silentFrom);
    ~TimedTone();
    TimedTone(const TimedTone &) = delete;
    TimedTone &operator=(const TimedTone &) = delete;

    // Whether the tone plays and is placed on the clock; error() says why not.
    bool started() const { return m_started; }
    const QString &error() const { return m_error; }
    // When the first of the tone is heard, once started().
    Clock::time_point heardFrom() const { return m_heardFromOnStart; }

private:
    void play();
    void listen(pa_simple *ear);
    void fail(const QString &error);

    double m_frequency;
    Clock::time_point m_silentFrom;
    pa_simple *m_stream = nullptr;
    bool m_started = false;
    Clock::time_point m_heardFromOnStart;
    QString m_error;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_placed;
    // When the first written frame is heard, once the record stream has found out; or the
    // reason it could not.
    std::optional<Clock::time_point> m_heardFrom;
    QString m_listenError;
    std::thread m_player;
    std::thread m_listener;
};
