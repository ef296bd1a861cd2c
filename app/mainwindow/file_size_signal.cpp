#include "app/mainwindow/file_size_signal.h"

#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>

Q_LOGGING_CATEGORY(lcFileSizeSignal, "ondavox.signals")

bool ignoreFileSizeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGXFSZ, &action, nullptr) != 0) {
        qCWarning(lcFileSizeSignal) << "SIGXFSZ cannot be ignored:" << strerror(errno);
        return false;
    }
    return true;
}
