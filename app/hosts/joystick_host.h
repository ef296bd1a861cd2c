#pragma once

#include "platform/joystick/joystick_port.h"

#include <QObject>

// Joystk1: the joystick control on the main window, the port the four hardware triggers are
// wired to. The program enables it at start-up and disables it when the window closes; while
// enabled, each button press raises buttonPressed with the button's number (1 for the first
// button). Numbers beyond 4 are raised too: which numbers mean something is the handler's
// business.
class JoystickHost : public QObject
{
    Q_OBJECT
public:
    // Reads the first joystick of deviceFolder (/dev/input unless tests say otherwise).
    explicit JoystickHost(QObject *parent = nullptr);
    explicit JoystickHost(const QString &deviceFolder, QObject *parent = nullptr);

    void setEnabled(bool enabled) { m_port.setEnabled(enabled); }
    bool isEnabled() const { return m_port.isEnabled(); }

    joystick::JoystickPort &port() { return m_port; }

signals:
    void buttonPressed(int button);

private:
    joystick::JoystickPort m_port;
};
