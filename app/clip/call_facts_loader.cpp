/*
 * Tells a call's shape and loudness from the cache where it can, and otherwise starts a reading
 * whose callbacks fill the cache and emit the same signals. Cached facts are emitted before load()
 * returns, so receivers must be connected first.
 */
#include "app/clip/call_facts_loader.h"

#include "app/log_categories.h"

CallFactsLoader::CallFactsLoader(QObject *parent) : QObject(parent) {}

CallFactsLoader::~CallFactsLoader() = default;

void CallFactsLoader::cancel()
{
    // The reading stops within one block of the file; waiting for it here costs a few
    // milliseconds at most.
    m_reading.reset();
}

QFuture<CallFactsLoader::Outcome> CallFactsLoader::load(const QString &path)
{
    cancel();
    // Taken before the reading, so a file changed since then has another key when next opened.
    const std::optional<CallFileKey> key = callFileKey(path);
    if (!key) {
        qCDebug(lcClip) << "no facts of" << path << ": it cannot be looked at";
        return QtFuture::makeReadyFuture(Outcome::Failed);
    }

    bool shapeKnown = false;
    if (const CallFacts *facts = m_cache.find(*key)) {
        // A copy, since a slot run by the signal could change the cache and leave the pointer
        // dangling.
        const CallFacts known = *facts;
        emit shapeReady(path, known.shape);
        if (known.loudnessLufs) {
            emit loudnessReady(path, *known.loudnessLufs);
            return QtFuture::makeReadyFuture(Outcome::Done);
        }
        shapeKnown = true;
    }

    m_reading = std::make_unique<shape::CallReading>(
        path, !shapeKnown, this,
        [this, key = *key](std::shared_ptr<const shape::CallShape> shape) {
            m_cache.put(key, CallFacts{shape, std::nullopt});
            emit shapeReady(key.path, std::move(shape));
        },
        [this, key = *key](double lufs) {
            // The entry may have been dropped meanwhile; the loudness is then told but not kept.
            if (const CallFacts *facts = m_cache.find(key))
                m_cache.put(key, CallFacts{facts->shape, lufs});
            emit loudnessReady(key.path, lufs);
        });
    return m_reading->future();
}
