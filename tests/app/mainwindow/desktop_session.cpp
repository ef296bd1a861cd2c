#include "tests/app/mainwindow/desktop_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

constexpr int StartBoundMs = 20000;

// Starts program with its output to /dev/null, so that nothing it leaves running holds the
// test's output open; readyFd, when not -1, becomes its descriptor 3. It is ended with the test
// process however that ends, so a crashed test leaves no server behind.
pid_t spawn(const QByteArray &program, const std::vector<QByteArray> &arguments, int readyFd = -1)
{
    std::vector<char *> argv{const_cast<char *>(program.constData())};
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (readyFd != -1)
        ::dup2(readyFd, 3);
    ::closefrom(readyFd != -1 ? 4 : 3);
    ::execv(program.constData(), argv.data());
    ::_exit(127);
}

void end(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

bool askWindowManager(unsigned long window, MaximiseRequest request)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = request; // 1 adds the state, 0 removes it
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[3] = 2; // from a pager, on the operator's behalf
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    xcb_disconnect(c);
    return true;
}

QString runForOutput(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(StartBoundMs))
        p.kill();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    end(m_windowManager);
    end(m_server);
}

bool DesktopSession::startServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_unavailable = QStringLiteral("Xvfb is not installed (Debian package xvfb)");
        return false;
    }
    // Xvfb writes the display number it took to the descriptor it is given, once it accepts
    // connections.
    int ready[2];
    if (::pipe(ready) != 0) {
        m_unavailable = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    m_server =
        spawn(QFile::encodeName(xvfb),
              {"-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, ready[1]);
    ::close(ready[1]);
    QByteArray display;
    char c;
    while (m_server > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(ready[0]);
    if (m_server <= 0 || display.isEmpty()) {
        m_unavailable = QStringLiteral("Xvfb did not start");
        end(m_server);
        return false;
    }
    ::setenv("DISPLAY", (":" + display).constData(), 1);
    return true;
}

void DesktopSession::endServer()
{
    end(m_server);
}

bool DesktopSession::startWindowManager()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_unavailable = QStringLiteral("openbox is not installed (Debian package openbox)");
        return false;
    }
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) {
        m_unavailable = QStringLiteral("xprop is not installed (Debian package x11-utils)");
        return false;
    }
    // With the test's own configuration folder, openbox takes the system's defaults, as on a
    // fresh desktop.
    m_windowManager = spawn(QFile::encodeName(openbox), {});
    // A window manager announces itself on the root window. Asked with popen: there is no
    // application yet.
    const QByteArray ask = QFile::encodeName(xprop) + " -root _NET_SUPPORTING_WM_CHECK";
    QElapsedTimer clock;
    clock.start();
    while (m_windowManager > 0 && clock.elapsed() < StartBoundMs) {
        QByteArray answer;
        if (FILE *p = ::popen(ask.constData(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, p))
                answer += line;
            ::pclose(p);
        }
        if (answer.contains("window id"))
            return true;
        ::usleep(50 * 1000);
    }
    m_unavailable = QStringLiteral("openbox did not start");
    end(m_windowManager);
    return false;
}
