#include "platform/joystick/joystick_port.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcJoystick, "platform.joystick", QtInfoMsg)

namespace joystick {

namespace {

// The kernel hands out whole records; a pipe standing in for a device may not.
constexpr qsizetype RecordSize = sizeof(js_event);
static_assert(RecordSize == 8);

constexpr int DefaultRetryInterval = 2000;

// The joystick nodes of a folder in the kernel's order: js0 before js1 before js10.
QStringList deviceNodes(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^js([0-9]{1,9})$"));
    QList<std::pair<int, QString>> numbered;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("js*")}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &entry : names) {
        const QRegularExpressionMatch match = name.match(entry);
        if (match.hasMatch())
            numbered.append({match.captured(1).toInt(), entry});
    }
    std::sort(numbered.begin(), numbered.end());
    QStringList paths;
    for (const auto &[number, entry] : numbered)
        paths << folder + u'/' + entry;
    return paths;
}

// A press is a button event with a non-zero value (the kernel sends 1 for down, 0 for up)
// that is not part of the state the kernel reports on opening.
bool isPress(const js_event &event)
{
    return !(event.type & JS_EVENT_INIT) && (event.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON &&
           event.value != 0;
}

} // namespace

QString defaultDeviceFolder()
{
    return QStringLiteral("/dev/input");
}

JoystickPort::JoystickPort(const QString &deviceFolder, QObject *parent)
    : QObject(parent), m_folder(QDir::cleanPath(deviceFolder))
{
    m_retry.setInterval(DefaultRetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &JoystickPort::rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &JoystickPort::rescan);
}

JoystickPort::~JoystickPort()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void JoystickPort::setRetryInterval(int milliseconds)
{
    m_retry.setInterval(milliseconds);
}

void JoystickPort::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!enabled) {
        if (m_notifier)
            m_notifier->setEnabled(false);
        updateWaiting();
        return;
    }
    if (m_fd >= 0) {
        if (readQueued(Read::Discard))
            m_notifier->setEnabled(true);
    }
    rescan();
    updateWaiting();
}

void JoystickPort::rescan()
{
    if (!m_enabled || m_fd >= 0)
        return;
    const QStringList nodes = deviceNodes(m_folder);
    for (const QString &path : nodes) {
        if (openDevice(path))
            return;
    }
    updateWaiting();
}

bool JoystickPort::openDevice(const QString &path)
{
    // Not blocking: the notifier says when there is something to read, and reading stops at
    // "nothing more" instead of waiting for the next event.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCDebug(lcJoystick) << "cannot open" << path << std::strerror(errno);
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_pending.clear();
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &JoystickPort::readReady);
    m_notifier->setEnabled(m_enabled);
    qCDebug(lcJoystick) << "opened" << path;
    updateWaiting();
    emit deviceChanged(path);
    return true;
}

void JoystickPort::letGo(const char *why)
{
    qCDebug(lcJoystick) << "let go of" << m_path << why;
    // Possibly inside the notifier's own signal: it goes when control is back in the loop.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_pending.clear();
    updateWaiting();
    emit deviceChanged(QString());
}

void JoystickPort::readReady()
{
    if (m_enabled && m_fd >= 0)
        readQueued(Read::Deliver);
}

// Reads until nothing more is queued. False when the device was let go, or when this port
// is gone or disabled by a handler of one of its presses.
bool JoystickPort::readQueued(Read mode)
{
    QPointer<JoystickPort> self(this);
    char buffer[RecordSize * 64];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_pending.append(buffer, n);
            const qsizetype whole = m_pending.size() / RecordSize * RecordSize;
            const QByteArray records = m_pending.first(whole);
            m_pending.remove(0, whole);
            if (mode == Read::Discard)
                continue;
            for (qsizetype at = 0; at < records.size(); at += RecordSize) {
                js_event event;
                std::memcpy(&event, records.constData() + at, RecordSize);
                if (!isPress(event))
                    continue;
                emit buttonPressed(int(event.number) + 1);
                if (!self || !m_enabled || m_fd < 0)
                    return false;
            }
            continue;
        }
        if (n == 0) {
            // A device node never ends; a pipe does when its writer leaves, but it also reads
            // as ended before a writer ever came. Only the notifier can tell the two apart
            // (it wakes for the first, not the second), so when it did not wake us this is
            // just "nothing queued".
            if (mode == Read::Discard)
                return true;
            letGo("at end of file");
            return false;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        letGo(std::strerror(errno)); // ENODEV once it is unplugged
        return false;
    }
}

void JoystickPort::watchFolder()
{
    if (!m_watcher.directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
}

void JoystickPort::updateWaiting()
{
    if (m_enabled && m_fd < 0) {
        watchFolder();
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
}

} // namespace joystick
