/*
 * Checks how a store file is read, saved and given its folder, using real files in a temporary
 * folder. The fixture makes a fresh folder for each test and names one store in it; put() or the
 * test's own setup places something at that name before the functions under test meet it. Reads
 * are judged by state, bytes and error text, saves by their result and by what is on disk
 * afterwards, down to inode, owner and permission bits. File-creation masks and file-size limits
 * hold for the whole process, so they are set through scoped objects.
 */
#include "platform/ini/store_file.h"
#include "tests/platform/ini/fifo_feeder.h"
#include "tests/platform/ini/file_size_limit.h"
#include "tests/platform/ini/process_umask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ini::MaximumStoreSize;
using ini::StoreFile;

class StoreFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with a path in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only a name: nothing is there until a test puts it there.
    QString path() const { return dir.filePath(QStringLiteral("store.ini")); }
    void put(const QByteArray &bytes) const
    {
        // The ASSERT macros return from the function they stand in, which is why this one returns
        // void. The file is closed, and so flushed, on leaving the function, before the test reads
        // it.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

// Reads with QFile alone, so the check does not lean on the code under test. A file that cannot be
// opened gives a marker text, which cannot pass for an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST_F(StoreFileTest, NothingThereIsAbsent)
{
    EXPECT_EQ(ini::readStoreFile(path()).state, StoreFile::State::Absent);
    // A missing folder on the way counts as absent too, not as unreadable.
    EXPECT_EQ(ini::readStoreFile(dir.filePath(QStringLiteral("no/such/folder.ini"))).state,
              StoreFile::State::Absent);
}

struct Size
{
    const char *what;
    qint64 size;
    StoreFile::State state;
};

// Runs one test per length, each in a temporary folder of its own.
class StoreFileSize : public StoreFileTest, public ::testing::WithParamInterface<Size>
{
};

TEST_P(StoreFileSize, IsReadWholeUpToTheCap)
{
    const QByteArray bytes(GetParam().size, 'x');
    put(bytes);
    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, GetParam().state);
    // The state decides what else is checked: the same bytes back, or an error that speaks of the
    // size.
    if (file.state == StoreFile::State::Read)
        EXPECT_EQ(file.bytes, bytes);
    else
        EXPECT_TRUE(file.error.contains(QStringLiteral("larger than"))) << qPrintable(file.error);
}

// The cap itself is still allowed: MaximumStoreSize bytes are read, one byte more is refused. The
// lambda turns the text of each case into the end of its test name.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StoreFileSize,
    ::testing::Values(Size{"empty", 0, StoreFile::State::Read},
                      Size{"small", 37, StoreFile::State::Read},
                      Size{"at_the_cap", MaximumStoreSize, StoreFile::State::Read},
                      Size{"one_byte_over", MaximumStoreSize + 1, StoreFile::State::Unreadable},
                      Size{"far_over", 100 * MaximumStoreSize, StoreFile::State::Unreadable}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(StoreFileTest, AFolderIsNoStore)
{
    ASSERT_TRUE(QDir().mkpath(path()));
    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, StoreFile::State::Unreadable);
    EXPECT_EQ(file.error, QStringLiteral("not a regular file"));
}

TEST_F(StoreFileTest, ANamedPipeIsNoStoreAndIsNotWaitedOn)
{
    FifoFeeder fifo(path(), "[S]\nA=1\n");
    ASSERT_TRUE(fifo.made());
    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, StoreFile::State::Unreadable);
    EXPECT_EQ(file.error, QStringLiteral("not a regular file"));
    EXPECT_FALSE(fifo.served());
}

TEST_F(StoreFileTest, ALinkToADeviceIsNoStore)
{
    // Two things speak against this name, the link and the device behind it, so only the state is
    // checked and not which reason was given.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path()));
    EXPECT_EQ(ini::readStoreFile(path()).state, StoreFile::State::Unreadable);
}

// What is at a store's name but is not the user's own file there: a link, which would take
// the reads and writes to whatever it names, or a file of another user's.
enum class NotOwn { LinkToAFile, LinkToNothing, AnotherUsersFile };

// One thing that may stand at the store's name, with the words that both the read error and the
// save error must contain.
struct Foreign
{
    const char *what;
    NotOwn kind;
    const char *reason; // part of the reason given
};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Foreign &f, std::ostream *out)
{
    *out << f.what;
}

class StoreFileForeign : public StoreFileTest, public ::testing::WithParamInterface<Foreign>
{
protected:
    // Sets up what the case names at path(); the file it would reach, when there is one.
    QString place()
    {
        const QString target = dir.filePath(QStringLiteral("elsewhere.ini"));
        switch (GetParam().kind) {
        case NotOwn::LinkToAFile: {
            QFile file(target);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[S]\nA=1\n");
            // Closed before the link is made, so the bytes are on disk when the test takes its
            // copy of the target.
            file.close();
            EXPECT_TRUE(QFile::link(target, path()));
            return target;
        }
        // The target is named but never made, so the link dangles.
        case NotOwn::LinkToNothing:
            EXPECT_TRUE(QFile::link(target, path()));
            return target;
        case NotOwn::AnotherUsersFile:
            put("[S]\nA=1\n");
            // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_EQ(::chown(QFile::encodeName(path()).constData(), 65534, 65534), 0)
                << "needs to run as root";
            return path();
        }
        return QString();
    }
};

// Neither read nor written: reading through a link, or another user's file, would take
// settings someone else chose, and writing would change that someone's files.
TEST_P(StoreFileForeign, IsNeitherReadNorWritten)
{
    // Decided before place(), whose chown would fail for an ordinary user.
    if (::geteuid() != 0 && GetParam().kind == NotOwn::AnotherUsersFile)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString target = place();
    // False only for the dangling link. The save below must leave it so: writing through that link
    // would create the target.
    const bool targetThere = QFileInfo::exists(target);
    const QByteArray before = targetThere ? readAll(target) : QByteArray();
    struct stat was
    {
    };
    // lstat looks at the link itself, where stat would follow it and fail on the dangling one.
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &was), 0);

    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, StoreFile::State::Unreadable);
    EXPECT_TRUE(file.bytes.isEmpty());
    EXPECT_TRUE(file.error.contains(QLatin1String(GetParam().reason))) << qPrintable(file.error);

    QString error;
    EXPECT_FALSE(ini::saveStoreFile(path(), "[S]\nA=2\n", &error));
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().reason))) << qPrintable(error);
    EXPECT_EQ(QFileInfo::exists(target), targetThere);
    if (targetThere)
        EXPECT_EQ(readAll(target), before);
    struct stat now
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &now), 0);
    // A save that renamed a new file over the name would show here as another inode.
    EXPECT_EQ(now.st_ino, was.st_ino) << "what is at the name stays there";
    EXPECT_EQ(now.st_uid, was.st_uid);
    // A link to a file leaves two entries, the link and its target. A dangling link leaves one,
    // and so does another user's file, where target and path() are the same. QDir::System is
    // needed for the dangling link to be listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
              targetThere && target != path() ? 2 : 1)
        << "nothing is left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreFileForeign,
    ::testing::Values(Foreign{"link_to_a_file", NotOwn::LinkToAFile, "symbolic link"},
                      Foreign{"link_to_nothing", NotOwn::LinkToNothing, "symbolic link"},
                      Foreign{"another_users_file", NotOwn::AnotherUsersFile,
                              "owned by user 65534"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(StoreFileTest, ASaveReplacesTheFileWhole)
{
    put("old");
    QString error;
    ASSERT_TRUE(ini::saveStoreFile(path(), "new text", &error)) << qPrintable(error);
    EXPECT_EQ(ini::readStoreFile(path()).bytes, "new text");
    // Hidden files are listed as well, so a temporary file with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("store.ini")});
}

// Cut short by a file-size limit: the old file stays, with nothing beside it.
TEST_F(StoreFileTest, ASaveCutShortLeavesTheOldFile)
{
    put("old");
    QString error;
    // Starts as true, so the check below passes only when the save itself returned false.
    bool written = true;
    {
        // 300 bytes against a limit of 100: the write fails partway. The inner block ends the
        // limit's life before the checks.
        const FileSizeLimit limit(100);
        ASSERT_TRUE(limit.set());
        written = ini::saveStoreFile(path(), QByteArray(300, 'n'), &error);
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ini::readStoreFile(path()).bytes, "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("store.ini")});
}

TEST_F(StoreFileTest, ASaveIntoAFolderThatIsNotThereFails)
{
    QString error;
    EXPECT_FALSE(ini::saveStoreFile(dir.filePath(QStringLiteral("none/store.ini")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

class StoreFileUmask : public StoreFileTest, public ::testing::WithParamInterface<mode_t>
{
};

// A store holds what its user configured: it and the folders made for it are the user's
// alone, whatever file-creation mask the program was started with.
TEST_P(StoreFileUmask, StoresAndTheirFoldersAreMadeForTheirUserAlone)
{
    // Two levels are missing, config and the folder in it, so the modes of both are under test.
    const QString top = dir.filePath(QStringLiteral("config"));
    const QString folder = top + QStringLiteral("/Ondavox");
    const QString store = folder + QStringLiteral("/settings.ini");
    {
        // With mask 0 nothing is taken from a requested mode; with 0777 everything is, so asking
        // for 0700 at creation would leave 0.
        const ProcessUmask mask(GetParam());
        QString error;
        ASSERT_TRUE(ini::makeStoreFolder(folder, &error)) << qPrintable(error);
        ASSERT_TRUE(ini::saveStoreFile(store, "[S]\nA=1\n", &error)) << qPrintable(error);
    }
    EXPECT_EQ(permissionBits(top), 0700);
    EXPECT_EQ(permissionBits(folder), 0700);
    EXPECT_EQ(permissionBits(store), 0600);
}

// The mask is printed in decimal: 022 gives umask18 and 0777 gives umask511.
INSTANTIATE_TEST_SUITE_P(Masks, StoreFileUmask, ::testing::Values(000, 002, 022, 077, 0777),
                         [](const auto &info) { return "umask" + std::to_string(info.param); });

// What is there already keeps the permissions its user gave it.
TEST_F(StoreFileTest, AFolderOrStoreThatIsThereKeepsItsPermissions)
{
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // These flags are 0750 for the folder, and those for the store below are 0640. Both differ
    // from the 0700 and 0600 of new ones, so a reset would show.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup));
    put("old");
    ASSERT_TRUE(
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // With no mask in force, the modes checked below owe nothing to it.
    const ProcessUmask mask(0);
    QString error;
    ASSERT_TRUE(ini::makeStoreFolder(folder, &error)) << qPrintable(error);
    ASSERT_TRUE(ini::saveStoreFile(path(), "new", &error)) << qPrintable(error);
    EXPECT_EQ(permissionBits(folder), 0750);
    EXPECT_EQ(permissionBits(path()), 0640);
}

TEST_F(StoreFileTest, AFolderInThePlaceOfAFileCannotBeMade)
{
    // The store is a plain file, so no folder can be made beneath it.
    put("not a folder");
    QString error;
    EXPECT_FALSE(ini::makeStoreFolder(path() + QStringLiteral("/Ondavox"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
