/*
 * Feeds joystick event records into a named pipe that a reader opens like a device node. The calls
 * have an order: plugIn() makes the pipe, a reader opens it, and only then can connectSender()
 * obtain the descriptor that sending needs. Button and axis events pass through send(), which
 * stamps them with a running time, to sendBytes(), which does the writing and reports false while
 * unconnected.
 */
#include "platform/joystick/simulated_joystick.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/joystick.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace joystick {

SimulatedJoystick::SimulatedJoystick(const QString &folder, const QString &name)
    : m_path(folder + u'/' + name)
{
}

SimulatedJoystick::~SimulatedJoystick()
{
    unplug();
}

bool SimulatedJoystick::plugIn()
{
    // A node already there counts as success, so plugging in twice is no error.
    return ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0 || errno == EEXIST;
}

bool SimulatedJoystick::connectSender()
{
    if (m_fd >= 0)
        return true;
    // Not blocking: without a reader this fails at once (ENXIO) instead of waiting for one.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return m_fd >= 0;
}

QByteArray SimulatedJoystick::record(std::uint8_t type, std::uint8_t number, std::int16_t value,
                                     std::uint32_t time)
{
    js_event event{};
    event.time = time;
    event.value = value;
    event.type = type;
    event.number = number;
    return QByteArray(reinterpret_cast<const char *>(&event), sizeof event);
}

bool SimulatedJoystick::send(std::uint8_t type, std::uint8_t number, std::int16_t value)
{
    // The time advances even when the write fails; the first record carries 10, the next 20.
    m_time += 10;
    return sendBytes(record(type, number, value, m_time));
}

bool SimulatedJoystick::press(int button)
{
    // Button 1 travels as number 0; the port adds the 1 back.
    return send(JS_EVENT_BUTTON, std::uint8_t(button - 1), 1);
}

bool SimulatedJoystick::release(int button)
{
    return send(JS_EVENT_BUTTON, std::uint8_t(button - 1), 0);
}

bool SimulatedJoystick::moveAxis(int axis, std::int16_t value)
{
    return send(JS_EVENT_AXIS, std::uint8_t(axis), value);
}

bool SimulatedJoystick::sendInitialState(int buttons, int axes, const QList<int> &pressed)
{
    bool ok = true;
    // send() stands before ok, so one failure doesn't keep the remaining records from being tried.
    for (int b = 1; b <= buttons; ++b)
        ok = send(JS_EVENT_BUTTON | JS_EVENT_INIT, std::uint8_t(b - 1),
                  pressed.contains(b) ? 1 : 0) &&
             ok;
    for (int a = 0; a < axes; ++a)
        ok = send(JS_EVENT_AXIS | JS_EVENT_INIT, std::uint8_t(a), 0) && ok;
    return ok;
}

bool SimulatedJoystick::sendBytes(const QByteArray &bytes)
{
    if (m_fd < 0)
        return false;
    // A reader that has gone raises SIGPIPE, which would end the test process; it is held
    // back for this write and taken off again, so the write just fails (EPIPE).
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A full pipe (EAGAIN) also ends the loop, possibly with part of the bytes already
        // written.
        if (n <= 0)
            break;
        written += n;
    }
    // Takes a pending SIGPIPE without waiting; left pending, it would be delivered once the old
    // mask returns.
    const timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == bytes.size();
}

void SimulatedJoystick::removeNode()
{
    ::unlink(QFile::encodeName(m_path).constData());
}

void SimulatedJoystick::disconnectSender()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void SimulatedJoystick::unplug()
{
    // The name goes first, so a port that rescans on seeing the end can't reopen this node.
    removeNode();
    disconnectSender();
}

} // namespace joystick
