#pragma once

#include <QString>

#include <sys/types.h>

// A desktop of the test's own: a virtual X server (Xvfb) on a display number it picks itself,
// and the openbox window manager on it. Started before the QApplication, since Qt connects to
// the display when the application is made; both are ended with this object.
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

// Asks the window manager to maximise the window or to restore it, as a pager would: a
// _NET_WM_STATE message to the root window. False when the display cannot be reached.
enum MaximiseRequest { Restore = 0, Maximise = 1 };
bool askWindowManager(unsigned long window, MaximiseRequest request);

// The output of a program run to its end with a bound, or an empty text.
QString runForOutput(const QString &program, const QStringList &arguments);
