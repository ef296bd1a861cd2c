#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

#include <sys/types.h>

class QWidget;

// A desktop of the test's own: a virtual X server (Xvfb) on a display number it picks itself,
// and, where asked for, the openbox window manager on it. Started before the QApplication, since Qt
// connects to the display when the application is made; both are ended with this object.
class DesktopSession
{
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the X server and exports DISPLAY; false with the reason in unavailable() when a
    // program is missing or the server does not come up.
    bool startServer();
    // Starts openbox and waits, within a bound, until it manages the screen. Before the
    // QApplication, so that Qt finds the window manager's features when it connects.
    bool startWindowManager();
    // Ends the X server, as the display of a session that ends goes away.
    void endServer();

    const QString &unavailable() const { return m_unavailable; }

private:
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QString m_unavailable;
};

// Asks the window manager to add or remove states of the window (names of _NET_WM_STATE_...
// atoms, one or two), as a pager would: a _NET_WM_STATE message to the root window, in the
// window manager's queue by the time this returns. False when the display cannot be reached.
enum StateRequest { Remove = 0, Add = 1 };
bool askWindowManager(unsigned long window, StateRequest request, const char *state,
                      const char *otherState = nullptr);

// The output of a program run to its end with a bound, or an empty text.
QString runForOutput(const QString &program, const QStringList &arguments);

// The main of a test program whose tests need a virtual X server of their own, with openbox on
// it when withWindowManager: every test process gets a configuration folder of its own (the
// window manager's too), and the tests run on that server. Where it cannot be had, they run
// offscreen and `unavailable` says why, for them to skip with. Listing the tests needs no server.
enum class WindowManager { None, Openbox };
int runTestsOnADesktop(int argc, char **argv, WindowManager windowManager, QString &unavailable);

// Lets the X server, the window manager and the program answer each other until done() holds,
// within a bound.
bool settle(const std::function<bool()> &done);

// xprop's answer for one property of the window.
QString windowProperty(const QWidget &w, const char *name);

// The frame the window manager has put around the window, as it tells it: left, right, top,
// bottom; nothing before it has, and nothing without a window manager.
QMargins frameExtents(const QWidget &w);

// The window's own area on the screen, as the X server has it.
QRect areaOnScreen(const QWidget &w);

// The window's size with its frame, from the X server and the window manager.
QSize outerSize(const QWidget &w);

// Returns once the window manager has handled everything the display was asked before (a
// double click, a state request), within a bound: it is asked to keep the window above others
// and to stop again, and is seen doing both, since it handles what it is asked in order.
bool windowManagerCaughtUp(const QWidget &w);
