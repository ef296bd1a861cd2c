/*
 * Points Qt's process-wide message handler at the one living capture object; messages of other
 * categories are dropped, not handed on to the handler that was there before.
 */
#include "tests/support/log_capture.h"

#include <QtGlobal>

namespace {
LogCapture *active = nullptr;
}

LogCapture::LogCapture(const char *category) : m_category(QString::fromLatin1(category))
{
    active = this;
    m_previous = reinterpret_cast<void *>(qInstallMessageHandler(&LogCapture::handler));
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(reinterpret_cast<QtMessageHandler>(m_previous));
    active = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (active && context.category && active->m_category == QLatin1String(context.category))
        active->m_lines << text;
}
