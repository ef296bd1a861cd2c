#include "platform/wavein/wave_in.h"

#include "platform/wavein/carry_over.h"
#include "platform/wavein/wave_in_driver.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

namespace wavein {

// The device: buffers queued by the caller's thread, filled from the source's thread. The
// mutex guards the queue, the buffers' device-side fields, the held input and the drop count.
// Input is held only while no buffer is queued, and a buffer queued then takes it first, so
// whatever is held is always older than what any queued buffer holds.
struct Device final : Sink
{
    Device(std::size_t frameBytes, std::size_t carryOverBytes)
        : frameBytes(frameBytes), carryOver(carryOverBytes)
    {
    }

    Driver *driver = nullptr;
    QObject *callback = nullptr;
    const std::size_t frameBytes;
    std::unique_ptr<Source> source;

    std::mutex mutex;
    std::deque<Buffer *> queue;
    CarryOver carryOver;
    bool started = false;
    std::uint64_t droppedBytes = 0;

    void deliver(const char *bytes, std::size_t count) override
    {
        std::lock_guard lock(mutex);
        if (!started)
            return;
        while (count > 0 && !queue.empty()) {
            const std::size_t n = fillFront(bytes, count);
            bytes += n;
            count -= n;
        }
        droppedBytes += count - carryOver.put(bytes, count);
    }

    std::size_t room() override
    {
        std::lock_guard lock(mutex);
        return queue.empty() ? 0
                             : std::size_t(queue.front()->length) - queue.front()->bytesRecorded;
    }

    // Called with the mutex held, for a buffer just queued behind no other: fills it from the
    // held input.
    void fillFromCarryOver()
    {
        Buffer *b = queue.front();
        b->bytesRecorded += std::uint32_t(
            carryOver.take(b->data + b->bytesRecorded, std::size_t(b->length) - b->bytesRecorded));
        if (b->bytesRecorded == std::uint32_t(b->length))
            completeFront();
    }

    // Called with the mutex held: copies what fits into the front buffer, completing it when
    // full; how many bytes it took.
    std::size_t fillFront(const char *bytes, std::size_t count)
    {
        Buffer *b = queue.front();
        const std::size_t n = std::min(std::size_t(b->length) - b->bytesRecorded, count);
        std::memcpy(b->data + b->bytesRecorded, bytes, n);
        b->bytesRecorded += std::uint32_t(n);
        if (b->bytesRecorded == std::uint32_t(b->length))
            completeFront();
        return n;
    }

    // Called with the mutex held. Posting under the lock keeps completions in queue order.
    void completeFront()
    {
        Buffer *b = queue.front();
        queue.pop_front();
        b->flags = (b->flags & ~Queued) | Done;
        if (callback)
            QCoreApplication::postEvent(callback, new DataEvent(this, b));
    }
};

namespace {

std::mutex registryMutex;
std::set<Device *> &liveDevices()
{
    static std::set<Device *> devices;
    return devices;
}

bool isLive(Handle h)
{
    std::lock_guard lock(registryMutex);
    return liveDevices().count(h) != 0;
}

Driver *chosenDriver = nullptr;

bool supportedPcm(const Format &f)
{
    if (f.formatTag != FormatPcm || f.channels < 1 || f.samplesPerSec < 1)
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    const unsigned align = unsigned(f.channels) * f.bitsPerSample / 8;
    return f.blockAlign == align && f.avgBytesPerSec == f.samplesPerSec * align;
}

} // namespace

Driver &activeDriver()
{
    return chosenDriver ? *chosenDriver : pulseDriver();
}

void setActiveDriver(Driver *driver)
{
    chosenDriver = driver;
}

DataEvent::DataEvent(Handle device, Buffer *buffer)
    : QEvent(eventType()), m_device(device), m_buffer(buffer)
{
}

QEvent::Type DataEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

Result open(Handle *handle, const Format &format, QObject *callback)
{
    if (!handle)
        return InvalidHandle;
    Driver &driver = activeDriver();
    if (Result r = driver.injectedFailure(Operation::Open))
        return r;
    // The device records frames of exactly the size the format declares; a format whose
    // figures disagree is refused as the device could not honour it.
    if (!supportedPcm(format))
        return BadFormat;

    const std::size_t carryOverFrames = std::size_t(format.samplesPerSec) * CarryOverMs / 1000;
    auto device = std::make_unique<Device>(format.blockAlign, carryOverFrames * format.blockAlign);
    device->driver = &driver;
    device->callback = callback;
    if (Result r = driver.openSource(format, *device, &device->source))
        return r;

    std::lock_guard lock(registryMutex);
    *handle = device.get();
    liveDevices().insert(device.release());
    return Ok;
}

Result prepareBuffer(Handle h, Buffer *b)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Prepare))
        return r;
    if (!b || !b->data || b->length <= 0)
        return InvalidBuffer;
    std::lock_guard lock(h->mutex);
    b->flags |= Prepared;
    return Ok;
}

Result unprepareBuffer(Handle h, Buffer *b)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Unprepare))
        return r;
    if (!b)
        return InvalidBuffer;
    std::lock_guard lock(h->mutex);
    if (b->flags & Queued)
        return StillQueued;
    b->flags &= ~Prepared;
    return Ok;
}

Result addBuffer(Handle h, Buffer *b)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Add))
        return r;
    if (!b)
        return InvalidBuffer;
    std::lock_guard lock(h->mutex);
    if (!(b->flags & Prepared))
        return NotPrepared;
    if (b->flags & Queued)
        return StillQueued;
    b->flags = (b->flags | Queued) & ~Done;
    b->bytesRecorded = 0;
    h->queue.push_back(b);
    if (!h->carryOver.empty())
        h->fillFromCarryOver();
    return Ok;
}

Result start(Handle h)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Start))
        return r;
    {
        std::lock_guard lock(h->mutex);
        if (h->started)
            return Ok;
        h->started = true;
    }
    if (Result r = h->source->start()) {
        std::lock_guard lock(h->mutex);
        h->started = false;
        return r;
    }
    return Ok;
}

Result reset(Handle h)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Reset))
        return r;
    // The source is stopped first, so no delivery races the completions below.
    h->source->stop();
    std::lock_guard lock(h->mutex);
    h->started = false;
    h->droppedBytes += h->carryOver.size();
    h->carryOver.clear();
    while (!h->queue.empty())
        h->completeFront();
    return Ok;
}

Result close(Handle h)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Close))
        return r;
    {
        std::lock_guard lock(h->mutex);
        if (!h->queue.empty())
            return StillQueued;
    }
    {
        std::lock_guard lock(registryMutex);
        liveDevices().erase(h);
    }
    h->source->stop();
    delete h;
    return Ok;
}

std::uint64_t droppedFrames(Handle h)
{
    if (!isLive(h))
        return 0;
    std::lock_guard lock(h->mutex);
    return h->droppedBytes / h->frameBytes;
}

} // namespace wavein
