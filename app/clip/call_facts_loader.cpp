#include "app/clip/call_facts_loader.h"

#include "platform/shape/loudness.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCallFacts, "ondavox.callfacts", QtInfoMsg)

CallFactsLoader::CallFactsLoader(QObject *parent) : QObject(parent) {}

CallFactsLoader::~CallFactsLoader()
{
    cancel();
    for (QFuture<Outcome> &job : m_jobs)
        job.waitForFinished();
}

void CallFactsLoader::cancel()
{
    ++m_generation;
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
}

QFuture<CallFactsLoader::Outcome> CallFactsLoader::load(const QString &path)
{
    cancel();
    std::erase_if(m_jobs, [](const QFuture<Outcome> &job) { return job.isFinished(); });
    const std::optional<CallFileKey> key = callFileKey(path);
    if (!key) {
        qCDebug(lcCallFacts) << "no facts of" << path << ": it cannot be looked at";
        return QtFuture::makeReadyFuture(Outcome::Failed);
    }

    std::shared_ptr<const shape::CallShape> known;
    if (const CallFacts *facts = m_cache.find(*key)) {
        known = facts->shape;
        const std::optional<double> loudness = facts->loudnessLufs;
        emit shapeReady(path, known);
        if (loudness) {
            emit loudnessReady(path, *loudness);
            return QtFuture::makeReadyFuture(Outcome::Done);
        }
    }

    const unsigned generation = m_generation;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancel = cancelled;
    QFuture<Outcome> job = QtConcurrent::run([this, generation, key = *key, known, cancelled] {
        QString error;
        if (!known) {
            std::optional<shape::CallShape> read =
                shape::readCallShape(key.path, shape::ShapeSpans, *cancelled, &error);
            if (!read)
                return cancelled->load() ? Outcome::Cancelled : Outcome::Failed;
            auto shape = std::make_shared<const shape::CallShape>(std::move(*read));
            QMetaObject::invokeMethod(
                this, [this, generation, key, shape] { takeShape(generation, key, shape); },
                Qt::QueuedConnection);
        }
        const std::optional<shape::Loudness> loudness =
            shape::measureLoudness(key.path, 0, -1, false, *cancelled, &error);
        if (!loudness)
            return cancelled->load() ? Outcome::Cancelled : Outcome::Failed;
        QMetaObject::invokeMethod(
            this,
            [this, generation, key, lufs = loudness->integratedLufs] {
                takeLoudness(generation, key, lufs);
            },
            Qt::QueuedConnection);
        return Outcome::Done;
    });
    m_jobs.push_back(job);
    return job;
}

void CallFactsLoader::takeShape(unsigned generation, const CallFileKey &key,
                                std::shared_ptr<const shape::CallShape> shape)
{
    // A shape read in full is the file's, whoever asked for it since.
    m_cache.put(key, CallFacts{shape, std::nullopt});
    if (generation == m_generation)
        emit shapeReady(key.path, std::move(shape));
}

void CallFactsLoader::takeLoudness(unsigned generation, const CallFileKey &key, double lufs)
{
    if (const CallFacts *facts = m_cache.find(key))
        m_cache.put(key, CallFacts{facts->shape, lufs});
    if (generation == m_generation)
        emit loudnessReady(key.path, lufs);
}
