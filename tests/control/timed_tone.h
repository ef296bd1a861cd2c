#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

struct pa_simple;

// A sine tone played into the default server's default sink that falls silent at a given
// moment of the steady clock, as the listener (and so the sink's monitor) hears it: each part
// is written silent once it will be heard at or after that moment, by the server's latency
// taken once and the pace of the writes since. A short playback buffer keeps how far ahead it
// writes small.
class TimedTone
{
public:
    using Clock = std::chrono::steady_clock;

    TimedTone(double frequency, Clock::time_point silentFrom);
    ~TimedTone();
    TimedTone(const TimedTone &) = delete;
    TimedTone &operator=(const TimedTone &) = delete;

    bool started() const { return m_stream != nullptr; }
    const QString &error() const { return m_error; }

private:
    void run();

    double m_frequency;
    Clock::time_point m_silentFrom;
    pa_simple *m_stream = nullptr;
    QString m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
