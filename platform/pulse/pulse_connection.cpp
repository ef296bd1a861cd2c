/*
 * Turns the sound server's asynchronous state changes into blocking waits that end in an Outcome.
 * Each wait sleeps on the loop inside Deadline::waitFor and tests the state again after every
 * wake. The timer sets a flag and wakes the same waiter, so one Deadline passed through several
 * waits in turn bounds their total, not each one.
 */
#include "platform/pulse/pulse_connection.h"

#include <pulse/timeval.h>

namespace pulse {

Deadline::Deadline(LoopWaiter &loop, unsigned ms) : m_loop(loop), m_ms(ms)
{
    pa_mainloop_api *api = m_loop.api();
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(ms) * PA_USEC_PER_MSEC);
    m_event = api->time_new(api, &when, &Deadline::expire, this);
}

Deadline::~Deadline()
{
    pa_mainloop_api *api = m_loop.api();
    api->time_free(m_event);
}

void Deadline::expire(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *d = static_cast<Deadline *>(self);
    d->m_expired = true;
    d->m_loop.wake();
}

namespace {

void wakeWaiter(pa_context *, void *waiter)
{
    static_cast<LoopWaiter *>(waiter)->wake();
}

} // namespace

Outcome connectContext(pa_context *context, Deadline &deadline, const char *server)
{
    // Set before connecting, so that no state change goes by without a wake.
    pa_context_set_state_callback(context, &wakeWaiter, &deadline.loop());
    if (pa_context_connect(context, server, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return Outcome::Refused;
    const bool settled = deadline.waitFor([context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (pa_context_get_state(context) == PA_CONTEXT_READY)
        return Outcome::Ready;
    // An unsettled wait whose timer has not fired means the loop itself failed, which counts as
    // Refused; TimedOut needs the timer to have fired.
    return settled || !deadline.expired() ? Outcome::Refused : Outcome::TimedOut;
}

Outcome waitUntilReady(pa_stream *stream, Deadline &deadline)
{
    const bool settled = deadline.waitFor([stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (pa_stream_get_state(stream) == PA_STREAM_READY)
        return Outcome::Ready;
    return settled || !deadline.expired() ? Outcome::Refused : Outcome::TimedOut;
}

Outcome waitUntilDone(pa_operation *operation, Deadline &deadline)
{
    deadline.waitFor(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // The state alone decides, so an operation that finished just as time ran out still gives
    // Ready, and a cancelled one gives Refused.
    switch (pa_operation_get_state(operation)) {
    case PA_OPERATION_DONE:
        return Outcome::Ready;
    case PA_OPERATION_RUNNING:
        return Outcome::TimedOut;
    default:
        return Outcome::Refused;
    }
}

} // namespace pulse
