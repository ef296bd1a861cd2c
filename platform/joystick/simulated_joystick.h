#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// A joystick for tests, driven through the same road as a real one: a named pipe placed in a
// device folder under a device node's name, carrying the kernel's 8-byte joystick event
// records. A JoystickPort pointed at that folder finds it, opens it and reads it as it would
// read /dev/input/js0.
namespace joystick {

class SimulatedJoystick
{
public:
    explicit SimulatedJoystick(const QString &folder, const QString &name = QStringLiteral("js0"));
    // Unplugs.
    ~SimulatedJoystick();
    SimulatedJoystick(const SimulatedJoystick &) = delete;
    SimulatedJoystick &operator=(const SimulatedJoystick &) = delete;

    QString path() const { return m_path; }

    // Makes the device node appear in the folder.
    bool plugIn();
    // Connects the sending end. A pipe takes a sender only while someone has it open for
    // reading, so this fails until the port has opened the node.
    bool connectSender();
    bool isConnected() const { return m_fd >= 0; }

    // Buttons are numbered from 1, as the port reports them.
    bool press(int button);
    bool release(int button);
    bool moveAxis(int axis, std::int16_t value);
    // What the kernel sends first to every new reader: each button's and axis's state,
    // marked as initial. Buttons listed in pressed start down.
    bool sendInitialState(int buttons, int axes, const QList<int> &pressed = {});
    // One record as the kernel would send it (type, number from 0, value).
    bool send(std::uint8_t type, std::uint8_t number, std::int16_t value);
    // Raw bytes, for records that arrive in pieces.
    bool sendBytes(const QByteArray &bytes);
    static QByteArray record(std::uint8_t type, std::uint8_t number, std::int16_t value,
                             std::uint32_t time);

    // Takes the node away and disconnects, as pulling the plug does: a reader sees the end.
    void unplug();
    void removeNode();
    void disconnectSender();

private:
    QString m_path;
    int m_fd = -1;
    std::uint32_t m_time = 0;
};

} // namespace joystick
