/*
 * Asks the sound server for its capture sources over a short-lived connection and waits for the
 * answer on the calling thread. The callbacks run inside those waits, as the thread iterates its
 * own main loop, so the listing they fill needs no lock. The loop, waiter, context and deadline
 * are declared in the order they depend on each other, and so are torn down in reverse.
 */
#include "platform/pulse/capture_sources.h"

#include "platform/pulse/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/introspect.h>

#include <memory>

namespace pulse {

namespace {

struct LoopFree
{
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};

struct ContextRelease
{
    void operator()(pa_context *context) const
    {
        // Disconnecting changes the context's state, which would otherwise run the callback that
        // connectContext() set.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

struct Listing
{
    std::vector<CaptureSource> sources;
};

// Called once for each source, then once more with eol set and no source to add. The strings
// belong to the library and last only for the call, so they are copied.
void addSource(pa_context *, const pa_source_info *info, int eol, void *listing)
{
    if (eol || !info)
        return;
    auto *l = static_cast<Listing *>(listing);
    // A source without a description of its own is shown by its name.
    l->sources.push_back(
        {info->name, info->description && *info->description ? info->description : info->name});
}

CaptureSourceList failure(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// The deadline is asked first, since running out of time is noted there and not in the context's
// error number.
std::string serverError(pa_context *context, const Deadline &deadline)
{
    return deadline.expired() ? std::string("no answer from the sound server in time")
                              : std::string(pa_strerror(pa_context_errno(context)));
}

} // namespace

CaptureSourceList listCaptureSources(unsigned timeoutMs)
{
    const std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
    if (!loop)
        return failure("cannot make a main loop: out of memory");
    PlainLoopWaiter waiter(loop.get());
    const std::unique_ptr<pa_context, ContextRelease> context(
        pa_context_new(waiter.api(), ClientName));
    if (!context)
        return failure("pa_context_new failed: out of memory");

    // One deadline for the whole exchange; it is freed before the context and the loop.
    Deadline deadline(waiter, timeoutMs);
    if (connectContext(context.get(), deadline) != Outcome::Ready)
        return failure("cannot reach the sound server: " + serverError(context.get(), deadline));

    Listing listing;
    // This only queues the request; addSource() runs while waitUntilDone() iterates the loop.
    pa_operation *operation = pa_context_get_source_info_list(context.get(), &addSource, &listing);
    if (!operation)
        return failure("the sound server does not list its sources: " +
                       std::string(pa_strerror(pa_context_errno(context.get()))));
    const Outcome outcome = waitUntilDone(operation, deadline);
    // No answer that comes later reaches the listing once it is gone.
    if (outcome == Outcome::TimedOut)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (outcome != Outcome::Ready)
        return failure("the sound server does not list its sources: " +
                       serverError(context.get(), deadline));
    // An empty vector is still a success, a server with no sources, unlike the nullopt of
    // failure().
    return {std::move(listing.sources), {}};
}

} // namespace pulse
