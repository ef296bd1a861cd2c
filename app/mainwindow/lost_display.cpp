#include "app/mainwindow/lost_display.h"

#include "app/log_categories.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_previous = nullptr;
std::function<void()> g_keep;

// What Qt's X11 platform says just before it ends the process: "The X11 connection broke (error
// N). Did the X11 server die?" from its event handling, "The X11 connection broke: TEXT (code
// N)" from Xlib's handler of a lost connection.
bool saysTheDisplayIsGone(QtMsgType type, const QString &text)
{
    return type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"));
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The log keeps Qt's own words on why the program ends.
    g_previous(type, context, text);
    if (!saysTheDisplayIsGone(type, text) || !g_keep)
        return;
    // The recorder lives on the GUI thread and is touched only there.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    const std::function<void()> keep = std::move(g_keep);
    g_keep = nullptr;
    qCWarning(lcDisplay) << "The display went away: Ondavox ends as File > Exit ends it; a call "
                            "being recorded is kept";
    keep();
    // Qt would end the process as soon as this returns; it ends here, as Exit would, without
    // tearing down what needs the display or runs on other threads.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

LostDisplay::LostDisplay(std::function<void()> keep)
{
    g_keep = std::move(keep);
    g_previous = qInstallMessageHandler(onMessage);
}

LostDisplay::~LostDisplay()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_keep = nullptr;
}
