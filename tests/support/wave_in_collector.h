#pragma once

#include "platform/wavein/wave_in.h"

#include <QObject>
#include <QThread>

#include <vector>

// A callback object for wave input that records each completion posted to it, with what the
// buffer held and the thread it was handled on.
class WaveInCollector : public QObject
{
public:
    struct Completion
    {
        wavein::Handle device;
        wavein::Buffer *buffer;
        std::uint32_t bytes;
        std::uint32_t flags;
        QThread *thread;
    };
    std::vector<Completion> completions;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != wavein::DataEvent::eventType())
            return QObject::event(e);
        auto *d = static_cast<wavein::DataEvent *>(e);
        completions.push_back({d->device(), d->buffer(), d->buffer()->bytesRecorded,
                               d->buffer()->flags, QThread::currentThread()});
        return true;
    }
};

// A capture buffer with memory of its own; a length of 0 or below still gets a data block, so
// a test can show that the device refuses the length and not the pointer.
struct OwnedBuffer
{
    explicit OwnedBuffer(int size) : bytes(std::size_t(size > 0 ? size : 1))
    {
        buffer.data = bytes.data();
        buffer.length = size;
    }
    std::vector<char> bytes;
    wavein::Buffer buffer;
};

// The PCM format of a rate, a sample size and a channel count.
inline wavein::Format pcmFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels)
{
    wavein::Format f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = std::uint16_t(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}
