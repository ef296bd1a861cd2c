#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <sys/stat.h>

class QSocketNotifier;

namespace files {
class FolderProbe;
}

// Tells when the calls folder may have changed under the program: a call file made, renamed or
// deleted by anyone, another studio over a shared folder included, or the folder itself gone or
// back (a share unmounted and mounted again).
//
// inotify hears this machine's changes at once. On a shared file system (isSharedFileSystem())
// it hears none of the other machines', so the folder's modification and change times are
// polled as well, every PollInterval, asked off the GUI thread (files::FolderProbe), so a share
// that hangs holds up no window; where those times come in whole seconds (SFTP keeps no more),
// which cannot tell a change from a second one in the same second, a change is told once more
// a second after it was seen, by this machine's own steady clock (the server's clock and this
// one need not agree), and the list's follow-up then reads the names. A folder that stands
// still costs one stat a second, and a change costs no listing but the follow-up's: at 100,001
// calls on an SFTP mount a listing takes seconds. Everywhere the folder's times are looked at
// every PollInterval, which finds the folder gone and back.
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

    // Whether the folder's times are polled for changes of its names: the folder is on a shared
    // file system, or inotify could not watch it.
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
    void watchFolder();
    void readEvents();
    void poll(const Look &now);
    void noteChange();

    QString m_folder;
    int m_inotify = -1;
    int m_watch = -1;
    QSocketNotifier *m_events = nullptr;
    bool m_pollNames = false;
    Look m_last;
    // Tells a change once more a second after one was seen whose folder time came in whole
    // seconds, timed on this machine's own clock.
    QTimer m_lookAgain;
    std::unique_ptr<files::FolderProbe> m_probe;
    QTimer m_poll;
    QTimer m_settle;
};
