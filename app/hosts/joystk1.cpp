#include "app/hosts/joystk1.h"

Joystk1::Joystk1(QObject *parent) : Joystk1(joystick::defaultDeviceFolder(), parent) {}

Joystk1::Joystk1(const QString &deviceFolder, QObject *parent)
    : QObject(parent), m_port(deviceFolder)
{
    connect(&m_port, &joystick::JoystickPort::buttonPressed, this, &Joystk1::buttonPressed);
}
