#pragma once

#include "platform/shape/call_shape.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The reading of an opened call's shape and then its loudness, on a thread of Qt's pool, so
// the program's thread stays free and the call plays at once. What is learnt is handed over as
// an event to a context object and taken on that object's thread; nothing is handed over once
// the reading has been cancelled there.
namespace shape {

enum class ReadingOutcome { Done, Cancelled, Failed };

class CallReading
{
public:
    using ShapeTaker = std::function<void(std::shared_ptr<const CallShape>)>;
    // The integrated loudness in LUFS; -infinity for silence.
    using LoudnessTaker = std::function<void(double lufs)>;

    // Starts reading the call at path: its shape first unless readShape is false, then its
    // loudness. The takers run on context's thread, which is the thread that cancels.
    CallReading(const QString &path, bool readShape, QObject *context, ShapeTaker takeShape,
                LoudnessTaker takeLoudness);
    // Cancels, and waits for the reading to stop (within one block of the file).
    ~CallReading();
    CallReading(const CallReading &) = delete;
    CallReading &operator=(const CallReading &) = delete;

    // Stops the reading; neither taker runs after this, even for what was already learnt.
    void cancel();
    QFuture<ReadingOutcome> future() const { return m_future; }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QFuture<ReadingOutcome> m_future;
};

} // namespace shape
