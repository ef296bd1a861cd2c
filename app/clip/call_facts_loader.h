#pragma once

#include "app/clip/call_facts_cache.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// Reads the facts of the call opened in the player, its shape and then its loudness, on a
// thread of the pool: the call plays at once, and each fact is handed to the GUI thread as
// soon as it is known. Only the call asked for last is read: asking for another cancels the
// reading of the one before, and what that one would still have told is dropped.
class CallFactsLoader : public QObject
{
    Q_OBJECT
public:
    // How a reading ended.
    enum class Outcome { Done, Cancelled, Failed };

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
    void takeShape(unsigned generation, const CallFileKey &key,
                   std::shared_ptr<const shape::CallShape> shape);
    void takeLoudness(unsigned generation, const CallFileKey &key, double lufs);

    CallFactsCache m_cache;
    // Which reading is the one asked for last; a fact of an older one is not told.
    unsigned m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // Readings that may not have ended yet, the cancelled ones among them.
    std::vector<QFuture<Outcome>> m_jobs;
};
