/*
 * Gathers the Qt messages of one category by installing a process-wide handler on construction and
 * putting the earlier one back on destruction. One mutex guards both the lists and the pointer to
 * the current capture, since messages can come from several threads. There is a single such
 * pointer, so captures must not overlap.
 */
#include "tests/support/log_capture.h"

#include <QtGlobal>

#include <mutex>

namespace {
// Held while a message is taken, and while the capture starts, ends, is read or cleared.
std::mutex taking;
// Null when no capture lives; a message that gets to handler() late is then dropped.
LogCapture *active = nullptr;
} // namespace

LogCapture::LogCapture(const char *category) : m_category(QString::fromLatin1(category))
{
    const std::lock_guard<std::mutex> hold(taking);
    active = this;
    m_previous = reinterpret_cast<void *>(qInstallMessageHandler(&LogCapture::handler));
}

LogCapture::~LogCapture()
{
    const std::lock_guard<std::mutex> hold(taking);
    qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(m_previous));
    active = nullptr;
}

QStringList LogCapture::lines() const
{
    const std::lock_guard<std::mutex> hold(taking);
    return m_lines;
}

QStringList LogCapture::warnings() const
{
    const std::lock_guard<std::mutex> hold(taking);
    return m_warnings;
}

void LogCapture::clear()
{
    const std::lock_guard<std::mutex> hold(taking);
    m_lines.clear();
    m_warnings.clear();
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard<std::mutex> hold(taking);
    if (!active || !context.category || active->m_category != QLatin1String(context.category))
        return;
    active->m_lines << text;
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        active->m_warnings << text;
}
