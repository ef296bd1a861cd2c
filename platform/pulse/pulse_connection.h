#pragma once

#include <pulse/context.h>
#include <pulse/mainloop-api.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

// Connecting to the sound server and waiting for it, never for longer than a deadline: what the
// capture driver (a plain main loop that its own thread iterates) and the player (a threaded
// main loop it locks) both need before they have a stream to work with.
namespace pulse {

// The name the server shows for every connection the program makes.
inline constexpr const char *ClientName = "Ondavox";

// How a thread waits on a main loop for its next event.
class LoopWaiter
{
public:
    virtual pa_mainloop_api *api() = 0;
    // Returns once the loop has handled more events; false when the loop has failed.
    virtual bool waitForEvent() = 0;
    // Called from the loop's callbacks: ends a waitForEvent() that is in progress.
    virtual void wake() = 0;

protected:
    ~LoopWaiter() = default;
};

// A plain main loop, iterated by the thread that waits.
class PlainLoopWaiter final : public LoopWaiter
{
public:
    explicit PlainLoopWaiter(pa_mainloop *loop) : m_loop(loop) {}
    pa_mainloop_api *api() override { return pa_mainloop_get_api(m_loop); }
    bool waitForEvent() override { return pa_mainloop_iterate(m_loop, 1, nullptr) >= 0; }
    // The iteration that ran the callback returns by itself.
    void wake() override {}

private:
    pa_mainloop *m_loop;
};

// A threaded main loop, waited on with its lock held.
class ThreadedLoopWaiter final : public LoopWaiter
{
public:
    explicit ThreadedLoopWaiter(pa_threaded_mainloop *loop) : m_loop(loop) {}
    pa_mainloop_api *api() override { return pa_threaded_mainloop_get_api(m_loop); }
    bool waitForEvent() override
    {
        pa_threaded_mainloop_wait(m_loop);
        return true;
    }
    void wake() override { pa_threaded_mainloop_signal(m_loop, 0); }

private:
    pa_threaded_mainloop *m_loop;
};

// A limit on waiting for the server, as a timer on the loop that wakes the waiter. Made,
// waited on and freed on the waiting thread (with the loop locked, for a threaded loop).
class Deadline
{
public:
    Deadline(LoopWaiter &loop, unsigned ms);
    ~Deadline();
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    LoopWaiter &loop() const { return m_loop; }
    unsigned ms() const { return m_ms; }
    bool expired() const { return m_expired; }

    // Waits until settled() holds; false when time ran out or the loop failed first.
    template <typename Settled> bool waitFor(Settled settled)
    {
        while (!settled()) {
            if (m_expired || !m_loop.waitForEvent())
                return false;
        }
        return true;
    }

private:
    static void expire(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self);

    LoopWaiter &m_loop;
    const unsigned m_ms;
    pa_time_event *m_event = nullptr;
    bool m_expired = false;
};

enum class Outcome {
    Ready,
    Refused,  // the server refused, went away, or could not be reached; its error number tells
    TimedOut, // the deadline passed first
};

// Connects a context made on the deadline's loop to a server (by default the default server,
// PULSE_SERVER first) and waits until it is ready. The context's state callback wakes the
// loop's waiter from now on, so the waiter lives as long as the context, or the callback is
// cleared first.
Outcome connectContext(pa_context *context, Deadline &deadline, const char *server = nullptr);

// Waits until a stream being connected is ready. On a threaded loop the stream's own state
// callback must wake the waiter.
Outcome waitUntilReady(pa_stream *stream, Deadline &deadline);

// Waits until the server has carried out an operation.
Outcome waitUntilDone(pa_operation *operation, Deadline &deadline);

} // namespace pulse
