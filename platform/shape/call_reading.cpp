/*
 * Runs the shape reading and then the loudness measurement as one pool job, posting each result to
 * the context's event queue as soon as it is known. A single atomic flag, set by cancel(), is seen
 * by the job and by the posted calls. The job ends before this object does, but a posted call may
 * still be queued then, which is why each holds the flag by shared pointer.
 */
#include "platform/shape/call_reading.h"

#include "platform/shape/loudness.h"
#include "platform/shape/shape_log.h"

#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

namespace shape {

CallReading::CallReading(const QString &path, bool readShape, QObject *context,
                         ShapeTaker takeShape, LoudnessTaker takeLoudness)
    : m_cancelled(std::make_shared<std::atomic<bool>>(false))
{
    // The context outlives the job: whoever owns this reading destroys it, and so waits for the
    // job, before the context goes.
    m_future = QtConcurrent::run([path, readShape, context, takeShape = std::move(takeShape),
                                  takeLoudness = std::move(takeLoudness), cancelled = m_cancelled] {
        // A reader gives nothing both when stopped and when it fails; the flag tells which.
        const auto outcome = [&] {
            return cancelled->load() ? ReadingOutcome::Cancelled : ReadingOutcome::Failed;
        };
        QString error;
        if (readShape) {
            std::optional<CallShape> read = readCallShape(path, ShapeSpans, *cancelled, &error);
            if (!read)
                return outcome();
            auto shape = std::make_shared<const CallShape>(std::move(*read));
            QMetaObject::invokeMethod(
                context,
                [takeShape, shape, cancelled] {
                    // Checked again on the context's thread. Since cancelling happens on that
                    // thread too, it cannot slip in between this check and the taker.
                    if (!cancelled->load())
                        takeShape(shape);
                },
                Qt::QueuedConnection);
        }
        const std::optional<Loudness> loudness =
            measureLoudness(path, 0, -1, false, *cancelled, &error);
        if (!loudness)
            return outcome();
        QMetaObject::invokeMethod(
            context,
            [takeLoudness, lufs = loudness->integratedLufs, cancelled] {
                if (!cancelled->load())
                    takeLoudness(lufs);
            },
            Qt::QueuedConnection);
        qCDebug(lcShape) << "read the shape and loudness of" << path;
        return ReadingOutcome::Done;
    });
}

CallReading::~CallReading()
{
    // The flag must be set before the wait, or the wait would last for the whole reading.
    cancel();
    m_future.waitForFinished();
}

void CallReading::cancel()
{
    m_cancelled->store(true);
}

} // namespace shape
