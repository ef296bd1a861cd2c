#include "app/mainwindow/exit_signals.h"

#include "app/log_categories.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> EndingSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends, and what the signals did before; the handler may touch only the first.
int g_pipe[2] = {-1, -1};
struct sigaction g_before[EndingSignals.size()];
sigset_t g_maskBefore;

extern "C" void onEndingSignal(int signalNumber)
{
    // Only async-signal-safe calls here: one write, and errno as it was.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking both ends: a handler never waits on a full pipe, and the reader takes what
    // there is.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSignals) << "no pipe for the ending signals:" << strerror(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t ending;
    sigemptyset(&ending);
    for (std::size_t i = 0; i < EndingSignals.size(); ++i) {
        ::sigaction(EndingSignals[i], &action, &g_before[i]);
        sigaddset(&ending, EndingSignals[i]);
    }
    // A parent may start the program with these blocked (a mask is inherited across exec); a
    // blocked signal would stay pending and the program would never hear the session end.
    ::pthread_sigmask(SIG_UNBLOCK, &ending, &g_maskBefore);
}

ExitSignals::~ExitSignals()
{
    if (!m_notifier)
        return;
    ::pthread_sigmask(SIG_SETMASK, &g_maskBefore, nullptr);
    for (std::size_t i = 0; i < EndingSignals.size(); ++i)
        ::sigaction(EndingSignals[i], &g_before[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ExitSignals::readPipe()
{
    unsigned char number;
    while (::read(g_pipe[0], &number, 1) == 1) {
        qCDebug(lcSignals) << "signal" << number << "received";
        emit received(number);
    }
}
