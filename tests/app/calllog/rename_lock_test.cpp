// The rename lock of a calls folder, on a real file system: one holder at a time, given back,
// and broken only when its owner is gone or it has gone stale.
#include "app/calllog/calls_folder.h"
#include "app/calllog/rename_lock.h"

#include "tests/app/calllog/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Each test works in a temporary folder of its own, where the lock is a file whose text names a
// host and a process. One test takes and gives back locks for real. The next plants lock files
// with a chosen owner and a back-dated time, so stale locks are tried without waiting. The last
// holds the lock of a Calls folder and tries a rename there. Results are read from held(), from
// errno and from the files left behind.
class RenameLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray folder() const { return QFile::encodeName(dir.path()); }
    QString lockPath() const
    {
        return dir.filePath(QString::fromLatin1(RenameLock::RenameLockName));
    }
    // A lock file left by someone else, written `age` ago.
    void leaveLock(const QByteArray &owner, std::chrono::seconds age)
    {
        QFile f(lockPath());
        // NewOnly makes the open fail when a lock file is already there, so a leftover from an
        // earlier case shows up here and is not written over.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        f.write(owner);
        f.close();
        // The age is set after the close, since writing would set the time to now again. Both
        // access and change time go back: an age of 31s gives now less 31 seconds.
        const timespec then{::time(nullptr) - age.count(), 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lockPath()).constData(), times, 0), 0);
    }
    // The process id of a process of this host that has ended.
    static pid_t endedProcess()
    {
        // The child leaves with _exit, so it runs none of the test program's exit handlers.
        // waitpid then reaps it; an unreaped child would still count as an existing process.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }
    static QByteArray thisHost()
    {
        // The owner's text starts with the host, then a blank, so what stands left of the first
        // blank is the host alone.
        const QByteArray owner = RenameLock::ownerText();
        return owner.left(owner.indexOf(' '));
    }

    QTemporaryDir dir;
};

TEST_F(RenameLockTest, IsHeldByOneAtATimeAndGivenBack)
{
    {
        const RenameLock first(folder());
        ASSERT_TRUE(first.held());
        QFile file(lockPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), RenameLock::ownerText());

        errno = 0;
        const RenameLock second(folder(), 100ms);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(errno, EAGAIN);
    }
    EXPECT_FALSE(QFile::exists(lockPath())) << "given back";
    const RenameLock again(folder(), 100ms);
    EXPECT_TRUE(again.held());
}

TEST_F(RenameLockTest, BreaksOnlyALockWhoseOwnerIsGoneOrThatWentStale)
{
    struct Case
    {
        const char *what;
        QByteArray owner;
        std::chrono::seconds age;
        bool broken;
    };
    const QByteArray living = RenameLock::ownerText();
    // Same host and an age of 0s: only the ended process can be the reason to break this lock.
    const QByteArray ended = thisHost() + ' ' + QByteArray::number(endedProcess()) + '\n';
    const QByteArray elsewhere = "another-studio 4242\n";
    for (const Case &c : {
             Case{"a living process of this host", living, 0s, false},
             Case{"a process of this host that ended", ended, 0s, true},
             Case{"a process of another host, fresh", elsewhere, 0s, false},
             Case{"a process of another host, stale", elsewhere, 31s, true},
             Case{"nobody, fresh", QByteArray(), 0s, false},
             Case{"nobody, stale", QByteArray(), 60s, true},
         }) {
        SCOPED_TRACE(c.what);
        leaveLock(c.owner, c.age);
        {
            const RenameLock lock(folder(), 100ms);
            EXPECT_EQ(lock.held(), c.broken);
        }
        // The inner block has ended, so a lock that was held has removed its file, while one that
        // was refused must leave the other owner's file alone.
        EXPECT_EQ(QFile::exists(lockPath()), !c.broken)
            << "a lock broken is taken and given back; one kept stays";
        // Clears the way for the next case, whose leaveLock needs the file absent.
        QFile::remove(lockPath());
    }
}

TEST_F(RenameLockTest, ARenameUnderALockHeldElsewhereIsRefusedAndMovesNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Calls")));
    const QString calls = dir.filePath(QStringLiteral("Calls"));
    const QString old = QStringLiteral("NEW » 960717143005 µ45230.wav");
    QFile call(calls + u'/' + old);
    ASSERT_TRUE(call.open(QIODevice::WriteOnly));
    call.close();
    const RenameLock other(QFile::encodeName(calls));
    ASSERT_TRUE(other.held());

    errno = 0;
    EXPECT_FALSE(
        renameCallFileUnderLock(calls, old, QStringLiteral("Caller» 960717143005 µ45230.wav")));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(QDir(calls).entryList({QStringLiteral("*.wav")}, QDir::Files), QStringList{old});
}

} // namespace
