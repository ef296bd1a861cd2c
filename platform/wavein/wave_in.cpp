#include "platform/wavein/wave_in.h"

#include "platform/wavein/carry_over.h"
#include "platform/wavein/wave_in_driver.h"

#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wavein {

// The device: buffers queued by the caller's thread, filled from the source's thread. The
// mutex guards the queue, the buffers' device-side fields, the held input and the counts of
// what came in.
// Input is held only while no buffer is queued, and a buffer queued then takes it first, so
// whatever is held is always older than what any queued buffer holds.
struct Device final : Sink
{
    Device(const Format &format, std::size_t carryOverBytes)
        : frameBytes(format.blockAlign), eightBit(format.bitsPerSample == 8),
          rate(format.samplesPerSec), carryOverBytes(carryOverBytes), carryOver(carryOverBytes)
    {
    }

    Driver *driver = nullptr;
    QObject *callback = nullptr;
    const std::size_t frameBytes;
    const bool eightBit;
    const std::uint32_t rate;
    // What the held input has room for beyond what a listening device keeps.
    const std::size_t carryOverBytes;
    std::unique_ptr<Source> source;

    std::mutex mutex;
    std::deque<Buffer *> queue;
    // The held input; while listening and not started, the newest keepBytes of the input.
    CarryOver carryOver;
    bool started = false;
    bool listening = false;
    std::size_t keepBytes = 0;
    // The bytes of a frame split between deliveries, waiting for the rest of it.
    std::array<char, std::size_t(MaxChannels) * 2> partialFrame{};
    std::size_t partialBytes = 0;
    std::uint64_t droppedBytes = 0;
    // Since the start, by the driver's clock: when it was, every byte that came in (input and
    // silence alike, kept or dropped), and the silence among them.
    std::uint64_t startMs = 0;
    std::uint64_t arrivedBytes = 0;
    std::uint64_t silenceBytes = 0;
    // Until when input beyond the clock is given up, after silence was put in (the clock's),
    // and how far beyond it input may go until then: the most the source delivered at once
    // before, and no less than AheadMs.
    std::uint64_t catchUpUntilMs = 0;
    std::uint64_t aheadBytes = 0;
    // The most input delivered at once.
    std::size_t largestInput = 0;
    // The input's pace, for where the newest of it lies on the clock: every frame that came in
    // since the open, and the earliest clock time, less the time those frames last, that any
    // of them came at, over the two windows of PaceWindowMs up to now. A server that hands
    // over a period at a time (PipeWire: about 180 ms) is read only now and then, so the time
    // of the last read says little; the earliest it was ever met at says when input arrives.
    std::uint64_t framesIn = 0;
    std::int64_t paceWindowFromMs = 0;
    std::int64_t earliestNow = INT64_MAX;
    std::int64_t earliestBefore = INT64_MAX;
    // Input still to come that is from before the start, in whole frames, not the recording's.
    std::size_t skipBytes = 0;
    // Where the recording ends once it is being stopped: what comes beyond it is from after
    // the stop.
    std::uint64_t endBytes = UINT64_MAX;
    static constexpr std::int64_t PaceWindowMs = 2000;
    // Input that came longer ago than this is missing, not on its way: the time goes to the
    // gap's silence, not taken from the next input.
    static constexpr std::int64_t NewestWithinMs = 500;
    // How long after silence was put in a burst of input is taken for a stalled server that
    // catches up, and how far ahead of the clock input may be without being one.
    static constexpr std::uint64_t CatchUpMs = 2000;
    static constexpr std::uint64_t AheadMs = 40;
    // How long a stop waits for the input to reach the clock: longer than the most a server
    // hands over at once (a period of PipeWire's graph, 170 ms), which a stop may find still at
    // the server; and how near the clock is near enough, about what a server hands over at
    // once otherwise.
    static constexpr std::uint64_t StopWaitMs = 250;
    static constexpr std::uint64_t StopWithinMs = 40;
    static constexpr unsigned StopPollMs = 5;

    // The level, the time of the last input and the last time input was missing, read by any
    // thread without the mutex.
    std::atomic<std::uint16_t> peak{0};
    std::atomic<std::uint64_t> lastInputMs{0};
    std::atomic<std::uint64_t> lastMissingMs{NeverMissing};
    // The buffer being filled and its count, for bytesRecordedSoFar(): written under the mutex,
    // read without it. A new front clears the pointer before its count is stored, so a reader
    // that finds the same buffer before and after reading the count has that buffer's count.
    std::atomic<const Buffer *> filling{nullptr};
    std::atomic<std::uint32_t> fillingBytes{0};
    // The first byte of a 16-bit sample whose second byte comes with the next delivery, or -1.
    // Touched by the delivering thread alone.
    int pendingLowByte = -1;

    // Input goes on in whole frames: a frame split between deliveries is completed from the
    // next one first.
    void deliver(const char *bytes, std::size_t count) override
    {
        if (count == 0)
            return;
        lastInputMs.store(driver->clockMs(), std::memory_order_relaxed);
        std::lock_guard lock(mutex);
        if (partialBytes > 0) {
            const std::size_t n = std::min(count, frameBytes - partialBytes);
            std::memcpy(partialFrame.data() + partialBytes, bytes, n);
            partialBytes += n;
            bytes += n;
            count -= n;
            if (partialBytes < frameBytes)
                return;
            partialBytes = 0;
            route(partialFrame.data(), frameBytes);
        }
        const std::size_t whole = count / frameBytes * frameBytes;
        route(bytes, whole);
        partialBytes = count - whole;
        std::memcpy(partialFrame.data(), bytes + whole, partialBytes);
    }

    // Called with the mutex held, for whole frames of input: recorded once started, kept as
    // the newest input while listening, and measured in any case.
    void route(const char *bytes, std::size_t count)
    {
        if (count == 0)
            return;
        largestInput = std::max(largestInput, count);
        notePace(count);
        if (started && skipBytes > 0) {
            const std::size_t n = std::min(skipBytes, count);
            skipBytes -= n;
            bytes += n;
            count -= n;
            if (count == 0)
                return;
        }
        if (started) {
            if (arrivedBytes >= endBytes)
                return;
            if (count > endBytes - arrivedBytes)
                count = std::size_t(endBytes - arrivedBytes);
            const std::size_t surplus = aheadOfTheClock(count);
            take(bytes + surplus, count - surplus, true);
            return;
        }
        notePeak(reinterpret_cast<const unsigned char *>(bytes), count, nullptr);
        if (listening)
            carryOver.putNewest(bytes, count, keepBytes);
    }

    // Called with the mutex held, for whole frames that came in now.
    void notePace(std::size_t count)
    {
        framesIn += count / frameBytes;
        const auto now = std::int64_t(driver->clockMs());
        if (now - paceWindowFromMs >= PaceWindowMs) {
            earliestBefore = earliestNow;
            earliestNow = INT64_MAX;
            paceWindowFromMs = now;
        }
        const std::int64_t offset = now - std::int64_t(framesIn * 1000 / rate);
        // Input that resumes after a time without it (a server gone, or frozen) has a pace of
        // its own from then on.
        if (const std::int64_t earliest = std::min(earliestNow, earliestBefore);
            earliest != INT64_MAX && offset - earliest > NewestWithinMs) {
            earliestBefore = INT64_MAX;
            earliestNow = offset;
            paceWindowFromMs = now;
        }
        earliestNow = std::min(earliestNow, offset);
    }

    // Called with the mutex held: how long before now the newest input came in, by its pace.
    std::int64_t msSinceNewest(std::uint64_t now) const
    {
        const std::int64_t earliest = std::min(earliestNow, earliestBefore);
        if (earliest == INT64_MAX)
            return 0;
        const std::int64_t newest = earliest + std::int64_t(framesIn * 1000 / rate);
        return std::max<std::int64_t>(0, std::int64_t(now) - newest);
    }

    void fillMissing(std::size_t comingBytes) override
    {
        std::lock_guard lock(mutex);
        if (!started)
            return;
        const std::uint64_t now = driver->clockMs();
        const std::uint64_t droppedBefore = droppedBytes;
        // A frame cut short when the input went is completed with silence first.
        if (partialBytes > 0) {
            std::memset(partialFrame.data() + partialBytes, eightBit ? 0x80 : 0,
                        frameBytes - partialBytes);
            silenceBytes += frameBytes - partialBytes;
            partialBytes = 0;
            take(partialFrame.data(), frameBytes, false);
        }
        const std::uint64_t due = (now > startMs ? now - startMs : 0) * rate / 1000 * frameBytes;
        // Whole frames of silence. Silence that finds no room is counted as dropped, not twice.
        const std::uint64_t until = std::min(
            endBytes, due > comingBytes ? (due - comingBytes) / frameBytes * frameBytes : 0);
        if (until <= arrivedBytes) {
            silenceBytes -= droppedBytes - droppedBefore;
            return;
        }
        std::uint64_t gap = until - arrivedBytes;
        silenceBytes += gap;
        lastMissingMs.store(now, std::memory_order_relaxed);
        catchUpUntilMs = now + CatchUpMs;
        // A server that hands over its input in large parts runs ahead by up to one of them.
        aheadBytes = std::max<std::uint64_t>(AheadMs * rate / 1000 * frameBytes, largestInput);
        static const std::array<char, 4096> zeros{};
        static const std::array<char, 4096> midpoints = [] {
            std::array<char, 4096> a;
            a.fill(char(0x80));
            return a;
        }();
        const std::array<char, 4096> &silence = eightBit ? midpoints : zeros;
        while (gap > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(gap, silence.size()));
            take(silence.data(), n, false);
            gap -= n;
        }
        silenceBytes -= droppedBytes - droppedBefore;
    }

    // Called with the mutex held, for count bytes of input about to be recorded: how many of
    // the oldest of them to give up, in whole frames. A server that stalled may catch up with
    // a burst of what it owes for the time it stood still, once that time is in the recording
    // as silence; what would put the recording ahead of the clock by more than a server hands
    // over at once then is the same time twice.
    std::size_t aheadOfTheClock(std::size_t count)
    {
        const std::uint64_t now = driver->clockMs();
        if (now >= catchUpUntilMs)
            return 0;
        const std::uint64_t elapsedMs = now > startMs ? now - startMs : 0;
        const std::uint64_t allowed = elapsedMs * rate / 1000 * frameBytes + aheadBytes;
        if (arrivedBytes + count <= allowed)
            return 0;
        const std::uint64_t over = arrivedBytes + count - allowed;
        const std::uint64_t frames = (over + frameBytes - 1) / frameBytes;
        return std::size_t(std::min<std::uint64_t>(frames * frameBytes, count));
    }

    // Called with the mutex held, for whole frames: bytes into the queued buffers, then into
    // the held input, and what fits in neither is dropped, in whole frames, so the held input
    // ends on a frame and what comes after a drop is on its frames. Input (not silence put in
    // for it) is measured on the way, whether it is kept or not.
    void take(const char *bytes, std::size_t count, bool input)
    {
        arrivedBytes += count;
        while (count > 0 && !queue.empty()) {
            const std::size_t n = fillFront(bytes, count, input);
            bytes += n;
            count -= n;
        }
        if (count == 0)
            return;
        if (input)
            notePeak(reinterpret_cast<const unsigned char *>(bytes), count, nullptr);
        const std::size_t room = carryOver.room();
        const std::size_t kept = count <= room ? count : room / frameBytes * frameBytes;
        carryOver.put(bytes, kept);
        drop(count - kept);
    }

    // Called with the mutex held: the held input goes into the queued buffers, oldest first.
    void drainCarryOver()
    {
        while (!carryOver.empty() && !queue.empty())
            fillFromCarryOver();
    }

    // Called with the mutex held.
    void drop(std::size_t count)
    {
        if (count == 0)
            return;
        droppedBytes += count;
        lastMissingMs.store(driver->clockMs(), std::memory_order_relaxed);
    }

    std::size_t room() override
    {
        std::lock_guard lock(mutex);
        // Listening, the device keeps what comes in its own room, and nobody waits for it.
        if (listening && !started)
            return carryOver.capacity();
        return queue.empty() ? 0
                             : std::size_t(queue.front()->length) - queue.front()->bytesRecorded;
    }

    // The highest sample of count input bytes at p joins what the reader has not taken yet.
    // With out set, the bytes are copied there in the same pass: the input is read once, for
    // the buffer and the level together.
    void notePeak(const unsigned char *p, std::size_t count, char *out)
    {
        unsigned highest = 0;
        if (eightBit) {
            const auto [lo, hi] = byteRange(p, count, out);
            const int below = 128 - lo;
            const int above = hi - 128;
            // Either end of the byte range is full scale.
            highest = unsigned(std::max(below, above)) * 32767 / 127;
        } else {
            std::size_t i = 0;
            if (pendingLowByte >= 0 && count > 0) {
                highest = magnitude(std::int16_t(std::uint16_t(pendingLowByte | (p[0] << 8))));
                pendingLowByte = -1;
                i = 1;
            }
            const std::size_t words = (count - i) / 2;
            const auto [lo, hi] = sampleRange(p + i, words, out ? out + i : nullptr);
            highest = std::max({highest, magnitude(std::int16_t(lo)), magnitude(std::int16_t(hi))});
            const std::size_t head = i;
            i += words * 2;
            if (i < count)
                pendingLowByte = p[i];
            // The bytes of samples split between deliveries, on either side of the words.
            if (out) {
                std::memcpy(out, p, head);
                std::memcpy(out + i, p + i, count - i);
            }
        }
        const auto level = std::uint16_t(std::min(highest, 32767u));
        std::uint16_t seen = peak.load(std::memory_order_relaxed);
        while (level > seen &&
               !peak.compare_exchange_weak(seen, level, std::memory_order_relaxed)) {
        }
    }

    // The scans below see every byte of the input on the delivering thread, so they keep
    // vectors of minima and maxima across the whole delivery and fold them only at its end;
    // folding every few samples, or going sample by sample, cost as much as writing the audio
    // to disk. Each copies what it scans when given somewhere to copy it to.

#if defined(__SSE2__)
    // Minima and maxima of the vectors at p[0, count), four vectors at a time into four
    // independent pairs, so one comparison need not wait for the one before, and a copy of them
    // to out when it is set; count is a multiple of four vectors. Min and Max are the lane-wise
    // operations of the sample type.
    template <__m128i (*Min)(__m128i, __m128i), __m128i (*Max)(__m128i, __m128i)>
    static void vectorRange(const unsigned char *p, std::size_t count, char *out, __m128i *lo,
                            __m128i *hi)
    {
        const auto at = [p](std::size_t i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        };
        const auto put = [out](std::size_t i, __m128i v) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
        };
        __m128i lo0 = *lo, lo1 = *lo, lo2 = *lo, lo3 = *lo;
        __m128i hi0 = *hi, hi1 = *hi, hi2 = *hi, hi3 = *hi;
        for (std::size_t i = 0; i < count; i += 64) {
            const __m128i a = at(i), b = at(i + 16), c = at(i + 32), d = at(i + 48);
            if (out) {
                put(i, a);
                put(i + 16, b);
                put(i + 32, c);
                put(i + 48, d);
            }
            lo0 = Min(lo0, a);
            hi0 = Max(hi0, a);
            lo1 = Min(lo1, b);
            hi1 = Max(hi1, b);
            lo2 = Min(lo2, c);
            hi2 = Max(hi2, c);
            lo3 = Min(lo3, d);
            hi3 = Max(hi3, d);
        }
        *lo = Min(Min(lo0, lo1), Min(lo2, lo3));
        *hi = Max(Max(hi0, hi1), Max(hi2, hi3));
    }
    static __m128i minU8(__m128i a, __m128i b)
    {
        return _mm_min_epu8(a, b);
    }
    static __m128i maxU8(__m128i a, __m128i b)
    {
        return _mm_max_epu8(a, b);
    }
    static __m128i minI16(__m128i a, __m128i b)
    {
        return _mm_min_epi16(a, b);
    }
    static __m128i maxI16(__m128i a, __m128i b)
    {
        return _mm_max_epi16(a, b);
    }
#endif

    // The lowest and highest byte of p[0, count), from 128 (silence at 8 bits).
    static std::pair<int, int> byteRange(const unsigned char *p, std::size_t count, char *out)
    {
        unsigned char lo = 128;
        unsigned char hi = 128;
        std::size_t i = 0;
#if defined(__SSE2__)
        if (count >= 64) {
            i = count / 64 * 64;
            __m128i low = _mm_set1_epi8(char(lo));
            __m128i high = low;
            vectorRange<minU8, maxU8>(p, i, out, &low, &high);
            alignas(16) unsigned char lows[16];
            alignas(16) unsigned char highs[16];
            _mm_store_si128(reinterpret_cast<__m128i *>(lows), low);
            _mm_store_si128(reinterpret_cast<__m128i *>(highs), high);
            lo = *std::min_element(lows, lows + 16);
            hi = *std::max_element(highs, highs + 16);
        }
#endif
        if (out)
            std::memcpy(out + i, p + i, count - i);
        for (; i < count; ++i) {
            lo = std::min(lo, p[i]);
            hi = std::max(hi, p[i]);
        }
        return {lo, hi};
    }

    // The lowest and highest of `words` little-endian 16-bit samples at p, from 0. The caller
    // copies what lies beyond the words.
    static std::pair<int, int> sampleRange(const unsigned char *p, std::size_t words, char *out)
    {
        std::int16_t lo = 0;
        std::int16_t hi = 0;
        std::size_t k = 0;
#if defined(__SSE2__)
        // SSE2 machines are little-endian: a vector load reads the samples as they are stored.
        if (words >= 32) {
            k = words / 32 * 32;
            __m128i low = _mm_setzero_si128();
            __m128i high = low;
            vectorRange<minI16, maxI16>(p, 2 * k, out, &low, &high);
            alignas(16) std::int16_t lows[8];
            alignas(16) std::int16_t highs[8];
            _mm_store_si128(reinterpret_cast<__m128i *>(lows), low);
            _mm_store_si128(reinterpret_cast<__m128i *>(highs), high);
            lo = *std::min_element(lows, lows + 8);
            hi = *std::max_element(highs, highs + 8);
        }
#endif
        if (out)
            std::memcpy(out + 2 * k, p + 2 * k, 2 * (words - k));
        for (; k < words; ++k) {
            const std::int16_t s = qFromLittleEndian<qint16>(p + 2 * k);
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
        return {lo, hi};
    }

    static unsigned magnitude(std::int16_t s)
    {
        return unsigned(s < 0 ? -int(s) : int(s));
    }

    // Called with the mutex held, for a buffer just queued behind no other: fills it from the
    // held input.
    void fillFromCarryOver()
    {
        Buffer *b = queue.front();
        advanceFront(
            carryOver.take(b->data + b->bytesRecorded, std::size_t(b->length) - b->bytesRecorded));
    }

    // Called with the mutex held: copies what fits into the front buffer, measuring input in
    // the same pass, and completes the buffer when full; how many bytes it took.
    std::size_t fillFront(const char *bytes, std::size_t count, bool input)
    {
        Buffer *b = queue.front();
        const std::size_t n = std::min(std::size_t(b->length) - b->bytesRecorded, count);
        char *out = b->data + b->bytesRecorded;
        if (input)
            notePeak(reinterpret_cast<const unsigned char *>(bytes), n, out);
        else
            std::memcpy(out, bytes, n);
        advanceFront(n);
        return n;
    }

    // Called with the mutex held: the front buffer got n more bytes; it is completed when full.
    void advanceFront(std::size_t n)
    {
        Buffer *b = queue.front();
        b->bytesRecorded += std::uint32_t(n);
        if (b->bytesRecorded == std::uint32_t(b->length))
            completeFront();
        else
            publishFront();
    }

    // Called with the mutex held. Posting under the lock keeps completions in queue order.
    void completeFront()
    {
        Buffer *b = queue.front();
        queue.pop_front();
        b->flags = (b->flags & ~Queued) | Done;
        if (callback)
            QCoreApplication::postEvent(callback, new DataEvent(this, b));
        publishFront();
    }

    // At a stop. A server that hands over its input a period at a time still holds the last
    // of it; the device takes what comes until its input is within StopWithinMs of the clock,
    // for at most StopWaitMs, and the recording ends there, as long as the time it ran: what
    // comes after that is from after the stop.
    void awaitInputUntilNow()
    {
        const std::uint64_t stopMs = driver->clockMs();
        // Counted in passes too, for a driver whose clock stands still.
        for (unsigned pass = 0;; ++pass) {
            {
                std::lock_guard lock(mutex);
                if (!started)
                    return;
            }
            source->catchUp();
            const std::uint64_t now = driver->clockMs();
            {
                std::lock_guard lock(mutex);
                const std::uint64_t ranMs = now > startMs ? now - startMs : 0;
                const std::uint64_t dueMs = ranMs > StopWithinMs ? ranMs - StopWithinMs : 0;
                if (arrivedBytes >= dueMs * rate / 1000 * frameBytes ||
                    now >= stopMs + StopWaitMs || pass * StopPollMs >= StopWaitMs) {
                    endBytes = arrivedBytes;
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(StopPollMs));
        }
    }

    // Called with the mutex held whenever the front buffer or its count changed.
    void publishFront()
    {
        const Buffer *front = queue.empty() ? nullptr : queue.front();
        if (filling.load(std::memory_order_relaxed) != front)
            filling.store(nullptr);
        fillingBytes.store(front ? front->bytesRecorded : 0);
        filling.store(front);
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
    if (f.formatTag != FormatPcm || f.channels < 1 || f.channels > MaxChannels ||
        f.samplesPerSec < 1 || f.samplesPerSec > MaxSamplesPerSec)
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    const unsigned align = unsigned(f.channels) * f.bitsPerSample / 8;
    return f.blockAlign == align && f.avgBytesPerSec == std::uint64_t(f.samplesPerSec) * align;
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

Result open(Handle *handle, const Format &format, QObject *callback, const std::string &sourceName)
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

    // A caller that cannot be given the memory is told so, as a result like any other.
    try {
        const std::size_t carryOverFrames = std::size_t(format.samplesPerSec) * CarryOverMs / 1000;
        auto device = std::make_unique<Device>(format, carryOverFrames * format.blockAlign);
        device->driver = &driver;
        device->callback = callback;
        if (Result r = driver.openSource(format, sourceName, *device, &device->source))
            return r;

        std::lock_guard lock(registryMutex);
        liveDevices().insert(device.get());
        *handle = device.release();
        return Ok;
    } catch (const std::bad_alloc &) {
        return NoMemory;
    }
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
    // What a listening device keeps before its start goes to the buffers once it starts.
    if (!h->carryOver.empty() && (h->started || !h->listening))
        h->drainCarryOver();
    else
        h->publishFront();
    return Ok;
}

Result start(Handle h)
{
    if (!isLive(h))
        return InvalidHandle;
    if (Result r = h->driver->injectedFailure(Operation::Start))
        return r;
    bool listening = false;
    {
        std::lock_guard lock(h->mutex);
        if (h->started)
            return Ok;
        listening = h->listening;
    }
    // What the source captured before this call is delivered first, so it is what was kept
    // before the start, not the first of the recording.
    if (listening)
        h->source->catchUp();
    {
        std::lock_guard lock(h->mutex);
        h->started = true;
        h->endBytes = UINT64_MAX;
        h->catchUpUntilMs = 0;
        h->largestInput = 0;
        h->droppedBytes = 0;
        h->silenceBytes = 0;
        h->lastMissingMs.store(NeverMissing, std::memory_order_relaxed);
        // The kept input is the recording's beginning, up to the moment its newest part came
        // in; the time from then until now comes with the next input. So what is kept reaches
        // back from now by the pre-roll, and of the next input what is from before now is not
        // the recording's when nothing is kept.
        const std::uint64_t now = h->driver->clockMs();
        const std::int64_t sinceMs =
            listening ? std::min(h->msSinceNewest(now), Device::NewestWithinMs) : 0;
        const auto bytesFor = [h](std::int64_t ms) {
            return ms * std::int64_t(h->rate) / 1000 * std::int64_t(h->frameBytes);
        };
        // Where the recording begins, in bytes after the newest input: the pre-roll before
        // now, or the oldest input kept where less has come in.
        const auto kept = std::int64_t(h->carryOver.size());
        const std::int64_t begins = std::max(bytesFor(sinceMs) - std::int64_t(h->keepBytes), -kept);
        if (begins >= 0) {
            h->carryOver.clear();
            h->skipBytes = std::size_t(begins);
        } else {
            h->carryOver.discardOldest(std::size_t(kept + begins));
            h->skipBytes = 0;
        }
        const std::int64_t beginsMs =
            std::int64_t(now) - sinceMs +
            begins / std::int64_t(h->frameBytes) * 1000 / std::int64_t(h->rate);
        h->startMs = std::uint64_t(std::max<std::int64_t>(0, beginsMs));
        h->arrivedBytes = h->carryOver.size();
        h->lastInputMs.store(now, std::memory_order_relaxed);
        h->drainCarryOver();
    }
    if (listening)
        return Ok;
    if (Result r = h->source->start()) {
        std::lock_guard lock(h->mutex);
        h->started = false;
        return r;
    }
    return Ok;
}

Result listen(Handle h, unsigned keepMs)
{
    if (!isLive(h))
        return InvalidHandle;
    bool running = false;
    try {
        std::lock_guard lock(h->mutex);
        const std::uint64_t frames = std::uint64_t(std::min(keepMs, MaxPreRollMs)) * h->rate / 1000;
        h->keepBytes = std::size_t(frames * h->frameBytes);
        if (!h->started) {
            h->carryOver.discardOldest(
                h->carryOver.size() > h->keepBytes ? h->carryOver.size() - h->keepBytes : 0);
            // What is kept is the recording's beginning, held until the buffers take it, and
            // the held input still has its own room behind it.
            const std::size_t wanted = h->keepBytes + h->carryOverBytes;
            if (h->carryOver.capacity() < wanted) {
                CarryOver larger(wanted);
                std::vector<char> kept(h->carryOver.size());
                h->carryOver.take(kept.data(), kept.size());
                larger.put(kept.data(), kept.size());
                h->carryOver = std::move(larger);
            }
        }
        running = h->listening || h->started;
        h->listening = true;
    } catch (const std::bad_alloc &) {
        return NoMemory;
    }
    if (running)
        return Ok;
    if (Result r = h->source->start()) {
        std::lock_guard lock(h->mutex);
        h->listening = false;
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
    // The source is stopped first, so no delivery races the completions below; a listening
    // device goes on delivering, into what it keeps for the next start.
    bool listening = false;
    {
        std::lock_guard lock(h->mutex);
        listening = h->listening;
    }
    h->awaitInputUntilNow();
    // What the source captured before the stop belongs to the recording: a listening device
    // has it delivered first, as a stopped source does.
    if (listening)
        h->source->catchUp();
    else
        h->source->stop();
    std::lock_guard lock(h->mutex);
    h->started = false;
    h->drop(h->carryOver.size());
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

std::uint32_t bytesRecordedSoFar(Handle h, const Buffer *b)
{
    if (!b || !isLive(h) || h->filling.load() != b)
        return 0;
    const std::uint32_t bytes = h->fillingBytes.load();
    return h->filling.load() == b ? bytes : 0;
}

std::uint64_t droppedFrames(Handle h)
{
    if (!isLive(h))
        return 0;
    std::lock_guard lock(h->mutex);
    return h->droppedBytes / h->frameBytes;
}

std::uint16_t takePeak(Handle h)
{
    if (!isLive(h))
        return 0;
    return h->peak.exchange(0, std::memory_order_relaxed);
}

std::uint64_t msSinceInput(Handle h)
{
    if (!isLive(h))
        return 0;
    {
        std::lock_guard lock(h->mutex);
        if (!h->started)
            return 0;
    }
    const std::uint64_t now = h->driver->clockMs();
    const std::uint64_t last = h->lastInputMs.load(std::memory_order_relaxed);
    return now > last ? now - last : 0;
}

std::uint64_t msMissing(Handle h)
{
    if (!isLive(h))
        return 0;
    std::lock_guard lock(h->mutex);
    const std::uint64_t frames = (h->droppedBytes + h->silenceBytes) / h->frameBytes;
    return frames * 1000 / h->rate;
}

std::uint64_t msSinceMissing(Handle h)
{
    if (!isLive(h))
        return NeverMissing;
    const std::uint64_t last = h->lastMissingMs.load(std::memory_order_relaxed);
    if (last == NeverMissing)
        return NeverMissing;
    const std::uint64_t now = h->driver->clockMs();
    return now > last ? now - last : 0;
}

std::uint64_t Driver::clockMs()
{
    using namespace std::chrono;
    return std::uint64_t(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace wavein
