// The rename lock over a mount that answers an exclusive create with ENOENT although the folder
// is there, as SFTP mounts do while another studio's lock comes or goes. This program's own
// open() stands in for the mount: it fails the lock's exclusive creates as often as told.
#include "app/calllog/calls_folder.h"
#include "app/calllog/rename_lock.h"
#include "app/calllog/rename_refusal.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

int refusalsLeft = 0;

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_EXCL) && refusalsLeft > 0 &&
        QByteArrayView(path).endsWith(RenameLock::RenameLockName)) {
        --refusalsLeft;
        errno = ENOENT;
        return -1;
    }
    using Open = int (*)(const char *, int, ...);
    static const Open system = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    return system(path, flags, mode);
}

namespace {

TEST(RenameLockOverSftpTest, AnExclusiveCreateAnsweredWithNoSuchFileIsTriedAgain)
{
    struct Case
    {
        const char *what;
        int refusals;
        bool renamed;
        int error;
    };
    for (const Case &c : {
             Case{"now and then", 3, true, 0},
             Case{"every time", 1000, false, EAGAIN},
         }) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile call(dir.filePath(QStringLiteral("a.wav")));
        ASSERT_TRUE(call.open(QIODevice::WriteOnly));
        call.close();
        refusalsLeft = c.refusals;
        errno = 0;
        EXPECT_EQ(
            renameCallFileUnderLock(dir.path(), QStringLiteral("a.wav"), QStringLiteral("b.wav")),
            c.renamed);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("b.wav"))), c.renamed);
        refusalsLeft = 0;
    }
    EXPECT_EQ(renameFailureReason(EAGAIN),
              QStringLiteral("Another studio is renaming a call in the calls folder just now; "
                             "try again in a moment."));
}

TEST(RenameLockOverSftpTest, AFolderThatIsGoneIsNotWaitedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    refusalsLeft = 0;
    const RenameLock lock(QFile::encodeName(dir.filePath(QStringLiteral("gone"))));
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.error(), ENOENT);
}

} // namespace
