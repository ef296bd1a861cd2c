/*
 * Changes one process-wide signal disposition and reports failure through the log and the return
 * value.
 */
#include "app/mainwindow/file_size_signal.h"

#include "app/log_categories.h"

#include "app/mainwindow/exit_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>

bool ignoreFileSizeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    // The old action is not kept, so nothing here can restore it.
    if (::sigaction(SIGXFSZ, &action, nullptr) != 0) {
        qCWarning(lcSignals) << "SIGXFSZ cannot be ignored:" << strerror(errno);
        return false;
    }
    return true;
}
