/*
 * Passes the loader's answers about the open call on to the display and drops those for another
 * call. Opening a call records its path, blanks both facts and then starts the load; an answer
 * goes through only if its path equals the recorded one, and closing clears that path.
 */
#include "app/clip/call_facts_view.h"

#include <QLocale>

#include <cmath>

namespace {

// Below the absolute gate of the measure nothing counts as sound.
constexpr double GateLufs = -70.0;

} // namespace

QString loudnessToolTip(double lufs)
{
    // Infinities and NaN read as silent too; exactly -70 still shows as a number.
    if (!std::isfinite(lufs) || lufs < GateLufs)
        return QStringLiteral("Integrated loudness: silent (below %1 LUFS)")
            .arg(QLocale().toString(GateLufs, 'f', 0));
    return QStringLiteral("Integrated loudness: %1 LUFS").arg(QLocale().toString(lufs, 'f', 1));
}

CallFactsView::CallFactsView(QObject *parent) : QObject(parent)
{
    connect(&m_loader, &CallFactsLoader::shapeReady, this,
            [this](const QString &path, std::shared_ptr<const shape::CallShape> shape) {
                if (path == m_path)
                    emit shapeChanged(std::move(shape));
            });
    connect(&m_loader, &CallFactsLoader::loudnessReady, this,
            [this](const QString &path, double lufs) {
                if (path == m_path)
                    emit loudnessChanged(loudnessToolTip(lufs));
            });
}

void CallFactsView::callOpened(const QString &path)
{
    // Set before the load starts, so an answer still on its way for the earlier call no longer
    // matches.
    m_path = path;
    emit shapeChanged(nullptr);
    emit loudnessChanged(QString());
    m_loader.load(path);
}

void CallFactsView::callClosed()
{
    m_path.clear();
    m_loader.cancel();
    emit shapeChanged(nullptr);
    emit loudnessChanged(QString());
}
