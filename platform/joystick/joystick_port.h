#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The joystick port: the first Linux joystick device (<folder>/js0, js1, ...) read through the
// kernel's joystick interface, reporting each button press with the button's number from 1.
// Releases, axis moves and the state the kernel reports on opening are not presses.
//
// It starts disabled and opens nothing until enabled. While enabled without a device it
// watches the folder and looks again now and then, so a joystick plugged in later is picked
// up; a device that goes away (read error, end of file) is let go quietly and looked for
// again. While disabled it reports nothing: it keeps a device it has open but does not read
// it, and what queued up meanwhile is thrown away when it is enabled again, so a press made
// while disabled never acts later. All on the thread that owns it.
namespace joystick {

// The folder the kernel's joystick device nodes are in, /dev/input.
QString defaultDeviceFolder();

class JoystickPort : public QObject
{
    Q_OBJECT
public:
    explicit JoystickPort(const QString &deviceFolder = defaultDeviceFolder(),
                          QObject *parent = nullptr);
    ~JoystickPort() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    QString deviceFolder() const { return m_folder; }
    // The device node in use; empty while there is none.
    QString devicePath() const { return m_path; }

    // How often to look for a device while enabled without one, besides watching the folder
    // (which misses a folder that does not exist yet, and a node whose access rights arrive
    // after it). Two seconds unless set.
    void setRetryInterval(int milliseconds);
    int retryInterval() const { return m_retry.interval(); }

public slots:
    // Looks for a device now, when enabled and without one.
    void rescan();

signals:
    void buttonPressed(int button);
    // A device was opened (its path) or let go (an empty path).
    void deviceChanged(const QString &path);

private:
    enum class Read { Deliver, Discard };

    bool openDevice(const QString &path);
    void letGo(const char *why);
    void readReady();
    bool readQueued(Read mode);
    void watchFolder();
    void updateWaiting();

    QString m_folder;
    bool m_enabled = false;
    int m_fd = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending; // the start of a record not yet read whole
    QFileSystemWatcher m_watcher;
    QTimer m_retry;
};

} // namespace joystick
