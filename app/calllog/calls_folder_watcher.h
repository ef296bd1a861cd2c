#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <sys/stat.h>

class QSocketNotifier;

// Tells when the calls folder may have changed under the program: a call file made, renamed or
// deleted by anyone, another studio over a shared folder included, or the folder itself gone or
// back (a share unmounted and mounted again).
//
// inotify hears this machine's changes at once. On a shared file system (isSharedFileSystem())
// it hears none of the other machines', so the folder is polled as well, every PollInterval:
// its modification and change times first, and, while those are too recent to tell two changes
// in one tick of the file system's clock apart (SFTP keeps whole seconds), the names. A folder
// that stands still costs one stat a second. Everywhere the folder's times are looked at every
// PollInterval, which finds the folder gone and back.
//
// Changes that come together (a recording's start name and its final name, a burst of copies)
// are told as one, SettleTime after the first.
class CallsFolderWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds PollInterval{1000};
    static constexpr std::chrono::milliseconds SettleTime{150};

    explicit CallsFolderWatcher(const QString &folder, QObject *parent = nullptr);
    ~CallsFolderWatcher() override;

    // Whether the names are polled: the folder is on a shared file system, or inotify could not
    // watch it.
    bool pollsNames() const { return m_pollNames; }

signals:
    void changed();

private:
    struct Look
    {
        bool there = false;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
    };
    Look look() const;
    quint64 namesFingerprint() const;
    void watchFolder();
    void readEvents();
    void poll();
    void noteChange();

    QString m_folder;
    int m_inotify = -1;
    int m_watch = -1;
    QSocketNotifier *m_events = nullptr;
    bool m_pollNames = false;
    Look m_last;
    quint64 m_names = 0;
    QTimer m_poll;
    QTimer m_settle;
};
