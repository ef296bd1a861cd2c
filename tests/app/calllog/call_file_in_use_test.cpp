// Whether a recorder holds a call file: asked of names that hold no file to open as well, each
// told at its level.
#include "app/calllog/call_file_in_use.h"

#include "tests/support/log_capture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

TEST(CallFileInUseTest, AFileUnderTheRecordersLockIsInUse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("call.wav")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(callFileInUse(path));
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(callFileInUse(path));
    ::close(fd);
}

// A name gone meanwhile or a link is an answer of the folder's, told at debug level; a path the
// system refuses otherwise is warned of with its reason.
TEST(CallFileInUseTest, ANameWithoutAFileIsToldAtItsLevel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.wav"));
    QFile made(plain);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    const QString link = dir.filePath(QStringLiteral("link.wav"));
    ASSERT_TRUE(QFile::link(plain, link));
    struct Case
    {
        QString path;
        bool warned;
        const char *reason;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("gone.wav")), false, "No such file or directory"},
        {link, false, "Too many levels of symbolic links"},
        {plain + QStringLiteral("/call.wav"), true, "Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LogCapture log("ondavox.calllog");
        EXPECT_FALSE(callFileInUse(QFile::encodeName(c.path)));
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'|').toStdString();
        EXPECT_TRUE(log.lines()[0].contains(QLatin1String(c.reason)))
            << log.lines()[0].toStdString();
        EXPECT_EQ(log.warnings().size(), c.warned ? 1 : 0);
    }
}

} // namespace
