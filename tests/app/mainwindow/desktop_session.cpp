/*
 * Starts Xvfb and openbox as child processes for a test program and finds out from the X server,
 * the window manager, xprop and xwininfo how a window really stands. The order matters:
 * startServer() exports DISPLAY, through which openbox, the tools and every connection made here
 * find the server, then the window manager comes up, and only then is the QApplication made. The
 * queries go round Qt, so they show what the server holds and not what Qt believes. Since the
 * answers come from other processes, the waiting helpers poll within a bound instead of expecting
 * a change at once.
 */
#include "tests/app/mainwindow/desktop_session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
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
    // Built before the fork, because the child may not allocate memory. The pointers borrow from
    // program and arguments, which the child has in its own copy of the memory until execv
    // replaces it.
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
    // A parent that died before prctl took effect would send no death signal any more. The changed
    // parent id shows that case, and the child leaves by itself.
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The copy at 3 is what the program is told to use. Closing then starts at 4, so this one
    // survives while the original and the test's other descriptors go.
    if (readyFd != -1)
        ::dup2(readyFd, 3);
    ::closefrom(readyFd != -1 ? 4 : 3);
    ::execv(program.constData(), argv.data());
    ::_exit(127);
}

void end(pid_t &pid)
{
    // kill() takes 0 and -1 as whole groups of processes, so a pid that was never started, or
    // failed to fork, must not get there.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // waitpid has returned, so the process is gone and its number may be given to another one.
    // With -1 a second call does nothing, as when the destructor follows endServer().
    pid = -1;
}

// openbox announces itself on the root window before it has taken up its work, and a window
// mapped in between may be left unmanaged, never shown. So a window of the session's own is
// mapped, and mapped again now and then, until openbox manages it (its WM_STATE is set), within
// a bound.
bool managesWindows()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object has to be released too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_intern_atom_reply_t *wmState =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr);
    const xcb_atom_t stateAtom = wmState ? wmState->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(wmState);
    const xcb_window_t probe = xcb_generate_id(c);
    // No attributes are set, so override-redirect stays off and the window is one that a window
    // manager takes charge of.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto managed = [&] {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, probe, stateAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
        const bool set = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        return set;
    };
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    // Mapping a window that is already mapped asks for nothing, hence the unmap first. Each round
    // then looks up to 20 times, 50 ms apart, so a lost map request is repeated after about a
    // second.
    while (!done && clock.elapsed() < StartBoundMs) {
        xcb_unmap_window(c, probe);
        xcb_map_window(c, probe);
        xcb_flush(c);
        for (int i = 0; i < 20 && !(done = managed()); ++i)
            ::usleep(50 * 1000);
    }
    xcb_destroy_window(c, probe);
    xcb_disconnect(c);
    return done;
}

} // namespace

// True says that the message was sent, not that the state was granted. A caller that needs the
// effect has to wait for it, as windowManagerCaughtUp() does.
bool askWindowManager(unsigned long window, StateRequest request, const char *state,
                      const char *otherState)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const QByteArray &name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    const QByteArray prefix("_NET_WM_STATE_");
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = request; // 1 adds the states, 0 removes them
    message.data.data32[1] = atom(prefix + state);
    // Without a second state the field holds no atom, which the window manager reads as one change
    // only.
    message.data.data32[2] = otherState ? atom(prefix + otherState) : xcb_atom_t(XCB_ATOM_NONE);
    message.data.data32[3] = 2; // from a pager, on the operator's behalf
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    // A round trip: the message has reached the window manager's queue when this returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return true;
}

QString runForOutput(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // A program that could not be started comes through here as well, with nothing to read. That
    // is how an empty path from findExecutable ends as an empty text.
    if (!p.waitForFinished(StartBoundMs))
        p.kill();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool settle(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // Qt's events are handled in between, so the program can answer the server. done() is called
    // many times, and once more at the end for the result, so it must only look and change
    // nothing.
    while (!done() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
    return done();
}

QString windowProperty(const QWidget &w, const char *name)
{
    return runForOutput(
        QStandardPaths::findExecutable(QStringLiteral("xprop")),
        {QStringLiteral("-id"), QString::number(w.winId()), QString::fromLatin1(name)});
}

QMargins frameExtents(const QWidget &w)
{
    const QString extents = windowProperty(w, "_NET_FRAME_EXTENTS");
    const qsizetype equals = extents.indexOf(QLatin1Char('='));
    const QStringList told =
        equals < 0 ? QStringList() : extents.mid(equals + 1).split(QLatin1Char(','));
    if (told.size() != 4)
        return {};
    // The property gives left, right, top, bottom, but QMargins takes left, top, right, bottom. So
    // "1, 2, 20, 5" becomes left 1, top 20, right 2, bottom 5.
    return QMargins(told[0].trimmed().toInt(), told[2].trimmed().toInt(), told[1].trimmed().toInt(),
                    told[3].trimmed().toInt());
}

QRect areaOnScreen(const QWidget &w)
{
    const QString info = runForOutput(QStandardPaths::findExecutable(QStringLiteral("xwininfo")),
                                      {QStringLiteral("-id"), QString::number(w.winId())});
    const auto field = [&](const char *name) {
        // The text after the key may begin with a further space, which toInt() skips. A field that
        // is not found gives -1.
        const QString key = QStringLiteral("  %1: ").arg(QLatin1String(name));
        const qsizetype at = info.indexOf(key);
        return at < 0 ? -1 : info.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

QSize outerSize(const QWidget &w)
{
    const QRect area = areaOnScreen(w);
    const QMargins frame = frameExtents(w);
    // An area of 406 by 500 with a frame of left 1, right 2, top 20 and bottom 5 gives 409 by 525.
    return QSize(area.width() + frame.left() + frame.right(),
                 area.height() + frame.top() + frame.bottom());
}

bool windowManagerCaughtUp(const QWidget &w)
{
    const auto above = [&] { return windowProperty(w, "_NET_WM_STATE").contains("_ABOVE"); };
    // The steps run in this order and stop at the first that fails. Removing the state comes last,
    // so the window is not left above the others.
    return askWindowManager(w.winId(), Add, "ABOVE") && settle(above) &&
           askWindowManager(w.winId(), Remove, "ABOVE") && settle([&] { return !above(); });
}

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession()
{
    // The window manager goes first, while its display is still there.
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
    // The read ends at the newline, or at end of file when Xvfb dies early. End of file comes only
    // because this process has closed its own writing end. The text "1" and a newline make DISPLAY
    // ":1".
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
    // Starting openbox does not need xprop, but windowProperty() and what builds on it do.
    // Checking here lets the tests skip with a reason.
    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (xprop.isEmpty()) {
        m_unavailable = QStringLiteral("xprop is not installed (Debian package x11-utils)");
        return false;
    }
    // With the test's own configuration folder, openbox takes the system's defaults, as on a
    // fresh desktop.
    m_windowManager = spawn(QFile::encodeName(openbox), {});
    if (m_windowManager > 0 && managesWindows())
        return true;
    m_unavailable = QStringLiteral("openbox did not start");
    end(m_windowManager);
    return false;
}

int runTestsOnADesktop(int argc, char **argv, WindowManager windowManager, QString &unavailable)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Declared before the application, so it is destroyed after it: Qt closes its connection while
    // the server still runs.
    DesktopSession desktop;
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing && desktop.startServer() &&
        (windowManager == WindowManager::None || desktop.startWindowManager())) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // When the tests are only listed nothing was tried, and the reason stays empty.
        unavailable = desktop.unavailable();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
