#include "app/calllog/calls_folder_watcher.h"

#include "app/calllog/shared_folder.h"
#include "app/log_categories.h"
#include "platform/files/folder_probe.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What changes the list: names coming and going, and the folder itself going.
constexpr uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// How long after a change seen in whole-second folder times the list follows once more: by then
// the server's second of that change is over, whatever its clock says.
constexpr std::chrono::seconds WholeSecond{1};

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A name the list may show: not hidden (the rename lock comes and goes with every rename on a
// shared folder), ending in ".wav" in any case.
bool mayBeListed(const char *name)
{
    const size_t length = std::strlen(name);
    if (name[0] == '.' || length < 4)
        return false;
    const char *e = name + length - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'w' && (e[2] | 0x20) == 'a' && (e[3] | 0x20) == 'v';
}

} // namespace

CallsFolderWatcher::CallsFolderWatcher(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        qCWarning(lcCallLog) << "cannot start inotify:" << std::strerror(errno);
    } else {
        m_events = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_events, &QSocketNotifier::activated, this, &CallsFolderWatcher::readEvents);
    }
    watchFolder();
    m_last = look();
    m_lookAgain.setSingleShot(true);
    m_lookAgain.setInterval(WholeSecond);
    connect(&m_lookAgain, &QTimer::timeout, this, &CallsFolderWatcher::noteChange);
    // The list was just read: a change made in the same second as the folder's time is not
    // told by the time.
    if (m_pollNames && m_last.there && m_last.modified.tv_nsec == 0)
        m_lookAgain.start();

    m_probe = std::make_unique<files::FolderProbe>(m_folder);
    connect(m_probe.get(), &files::FolderProbe::answered, this, [this] {
        const files::FolderProbe::Seen &seen = m_probe->seen();
        poll(Look{seen.there, seen.inode, seen.modified, seen.changed});
    });

    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleTime);
    connect(&m_settle, &QTimer::timeout, this, &CallsFolderWatcher::changed);
    m_poll.setInterval(PollInterval);
    // An ask still out is not asked again: a share that hangs is looked at once it answers.
    connect(&m_poll, &QTimer::timeout, m_probe.get(), &files::FolderProbe::ask);
    m_poll.start();
}

CallsFolderWatcher::~CallsFolderWatcher()
{
    // The notifier goes after this body: it must not watch a descriptor closed under it.
    if (m_events)
        m_events->setEnabled(false);
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void CallsFolderWatcher::watchFolder()
{
    if (m_inotify >= 0) {
        if (m_watch >= 0)
            ::inotify_rm_watch(m_inotify, m_watch);
        m_watch =
            ::inotify_add_watch(m_inotify, QFile::encodeName(m_folder).constData(), WatchedEvents);
        if (m_watch < 0 && errno != ENOENT)
            qCWarning(lcCallLog) << "cannot watch" << m_folder << ":" << std::strerror(errno);
    }
    m_pollNames = m_watch < 0 || isSharedFileSystem(m_folder);
}

CallsFolderWatcher::Look CallsFolderWatcher::look() const
{
    struct stat info;
    if (::stat(QFile::encodeName(m_folder).constData(), &info) != 0)
        return Look{};
    return Look{true, info.st_ino, info.st_mtim, info.st_ctim};
}

void CallsFolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool relevant = false;
    bool folderGone = false;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno != EAGAIN)
                qCWarning(lcCallLog) << "cannot read inotify's events:" << std::strerror(errno);
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                folderGone = true;
                relevant = true;
            } else if (event->mask & IN_Q_OVERFLOW) {
                relevant = true; // events were lost: anything may have changed
            } else if (event->len > 0 && mayBeListed(event->name))
                relevant = true;
        }
    }
    if (folderGone)
        m_watch = -1;
    if (relevant)
        noteChange();
}

void CallsFolderWatcher::poll(const Look &now)
{
    // A folder made anew may get the inode number of the one it replaces: a watch lost with
    // the old folder tells of it too.
    const bool replaced = now.there != m_last.there || now.inode != m_last.inode ||
                          (now.there && m_inotify >= 0 && m_watch < 0);
    const bool folderChanged =
        replaced || !(now.modified == m_last.modified) || !(now.changed == m_last.changed);
    if (replaced && now.there)
        watchFolder(); // the folder is back, or another one stands at its path
    m_last = now;
    if (!m_pollNames) {
        // inotify tells of the names; the times would only tell it again.
        if (replaced)
            noteChange();
        return;
    }
    if (folderChanged) {
        noteChange();
        // Times in whole seconds (SFTP keeps no more) cannot tell a change from a second one
        // within the same second: once that second is over, the list follows once more.
        if (now.there && now.modified.tv_nsec == 0)
            m_lookAgain.start();
        else
            m_lookAgain.stop();
    }
}

void CallsFolderWatcher::noteChange()
{
    if (!m_settle.isActive())
        m_settle.start();
}
