#pragma once

#include "app/clip/call_facts_cache.h"
#include "platform/shape/call_reading.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>

// Learns the facts of the call opened in the player, its shape and then its loudness, read off
// the GUI thread (platform/shape): the call plays at once, and each fact is told as soon as it
// is known. Only the call asked for last is read: asking for another cancels the reading of the
// one before, and what that one would still have told is dropped.
class CallFactsLoader : public QObject
{
    Q_OBJECT
public:
    using Outcome = shape::ReadingOutcome;

    explicit CallFactsLoader(QObject *parent = nullptr);
    // Cancels what is being read and waits for it to stop, so nothing is handed to a loader
    // that is gone.
    ~CallFactsLoader() override;

    // Learns the facts of the call at path: told at once from the cache when it keeps them,
    // else read. The future ends with how the reading ended.
    QFuture<Outcome> load(const QString &path);
    // Stops what is being read; nothing more is told of it.
    void cancel();

    CallFactsCache &cache() { return m_cache; }

signals:
    void shapeReady(const QString &path, std::shared_ptr<const shape::CallShape> shape);
    // The integrated loudness in LUFS; -infinity for silence.
    void loudnessReady(const QString &path, double lufs);

private:
    CallFactsCache m_cache;
    std::unique_ptr<shape::CallReading> m_reading;
};
