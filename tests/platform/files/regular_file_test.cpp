// Opening a regular file and nothing else, and writing all of a buffer: each refusal carries its
// own reason, also where the system gives none (something other than a file at the name).
#include "platform/files/regular_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Refusal
{
    const char *what;
    // Puts what is to stand at path.
    bool (*make)(const QByteArray &path);
    int flags;
    int error;
};

bool makeNothing(const QByteArray &)
{
    return true;
}
bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0700) == 0;
}
bool makePipe(const QByteArray &path)
{
    return ::mkfifo(path.constData(), 0600) == 0;
}
bool makeLink(const QByteArray &path)
{
    return ::symlink("/dev/null", path.constData()) == 0;
}

const Refusal Refusals[] = {
    {"nothing", makeNothing, O_RDONLY, ENOENT},
    {"a folder", makeFolder, O_RDONLY, EINVAL},
    {"a named pipe", makePipe, O_RDONLY, EINVAL},
    {"a named pipe to write", makePipe, O_WRONLY, ENXIO},
    {"a link, not followed", makeLink, O_RDONLY | O_NOFOLLOW, ELOOP},
    {"a device through a link", makeLink, O_RDONLY, EINVAL},
};

TEST(RegularFileTest, EachRefusalCarriesItsReason)
{
    for (const Refusal &refusal : Refusals) {
        SCOPED_TRACE(refusal.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("name")));
        ASSERT_TRUE(refusal.make(path));
        const files::SystemResult<int> opened = files::openRegular(path, refusal.flags);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code(), refusal.error);
        EXPECT_FALSE(opened.error().reason().isEmpty());
        EXPECT_EQ(files::noRegularFileThere(opened.error()),
                  refusal.error == ENOENT || refusal.error == ELOOP || refusal.error == EINVAL);
        // The errno form sets errno to the same reason, whatever it held before.
        errno = 0;
        EXPECT_EQ(files::openRegularFile(path, refusal.flags), -1);
        EXPECT_EQ(errno, refusal.error);
    }
}

TEST(RegularFileTest, ARegularFileOpensBlockingAndIsWrittenWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("call.wav")));
    const files::SystemResult<int> opened =
        files::openRegular(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0640);
    ASSERT_TRUE(opened) << opened.error().reason().toStdString();
    EXPECT_EQ(::fcntl(*opened, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(*opened, F_GETFD) & FD_CLOEXEC, 0);
    const QByteArray text(100000, 'x');
    EXPECT_TRUE(files::writeWhole(*opened, text.constData(), std::size_t(text.size())));
    ::close(*opened);
    QFile written(QString::fromLocal8Bit(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), text);

    // A descriptor open for reading only refuses the write, and says why.
    const files::SystemResult<int> reading = files::openRegular(path, O_RDONLY);
    ASSERT_TRUE(reading);
    const files::SystemDone refused = files::writeWhole(*reading, "x", 1);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), EBADF);
    ::close(*reading);
}

} // namespace
