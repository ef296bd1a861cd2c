#include "app/mainwindow/graphical_session.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n",
                         qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        return;
    }
    // Qt's own lines before this one (qt.qpa.xcb: could not connect to display) say which
    // display was tried; the operator needs to hear what to do about it.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fprintf(stderr, "%s\n", noGraphicalSessionMessage());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

const char *noGraphicalSessionMessage()
{
    return "Ondavox needs a graphical session: no display could be reached. Start it from a "
           "desktop session (DISPLAY or WAYLAND_DISPLAY set to a running display).";
}

GraphicalSessionGuard::GraphicalSessionGuard()
{
    g_previous = qInstallMessageHandler(handler);
}

GraphicalSessionGuard::~GraphicalSessionGuard()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}
