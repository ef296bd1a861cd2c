#include "app/hosts/joystick_host.h"

JoystickHost::JoystickHost(QObject *parent) : JoystickHost(joystick::defaultDeviceFolder(), parent)
{
}

JoystickHost::JoystickHost(const QString &deviceFolder, QObject *parent)
    : QObject(parent), m_port(deviceFolder)
{
    connect(&m_port, &joystick::JoystickPort::buttonPressed, this, &JoystickHost::buttonPressed);
}
