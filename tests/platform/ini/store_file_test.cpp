/*
 * Checks how a store file is read, saved and given its folder, using real files in a temporary
 * folder that each test gets afresh. A test usually puts something at path(), calls readStoreFile,
 * saveStoreFile or makeStoreFolder, and then looks at the state, the bytes, the folder listing or
 * the permission bits. The file-size limit and the umask act on the whole process, so both are
 * held by guards that undo them at the end of a scope.
 */
#include "platform/ini/store_file.h"
#include "tests/platform/ini/fifo_feeder.h"
#include "tests/platform/ini/file_size_limit.h"
#include "tests/platform/ini/process_umask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ini::MaximumStoreSize;
using ini::StoreFile;

class StoreFileTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps gtest from running the test body, so no test works with a folder
    // that couldn't be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path() const { return dir.filePath(QStringLiteral("store.ini")); }
    void put(const QByteArray &bytes) const
    {
        // The file is closed when this object goes, so the bytes are there for the caller's next
        // read. A failed ASSERT leaves only this helper; the test is marked as failed but runs on.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

TEST_F(StoreFileTest, NothingThereIsAbsent)
{
    EXPECT_EQ(ini::readStoreFile(path()).state, StoreFile::State::Absent);
    // A missing folder on the way counts as an absent store too, not as an unreadable one.
    EXPECT_EQ(ini::readStoreFile(dir.filePath(QStringLiteral("no/such/folder.ini"))).state,
              StoreFile::State::Absent);
}

struct Size
{
    const char *what;
    qint64 size;
    StoreFile::State state;
};

class StoreFileSize : public StoreFileTest, public ::testing::WithParamInterface<Size>
{
};

TEST_P(StoreFileSize, IsReadWholeUpToTheCap)
{
    const QByteArray bytes(GetParam().size, 'x');
    put(bytes);
    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, GetParam().state);
    // The bytes mean something only in the Read state; otherwise the reason has to name the size.
    if (file.state == StoreFile::State::Read)
        EXPECT_EQ(file.bytes, bytes);
    else
        EXPECT_TRUE(file.error.contains(QStringLiteral("larger than"))) << qPrintable(file.error);
}

// The cap itself is still allowed: a file of MaximumStoreSize bytes is read, one byte more is
// refused. The last case really builds and writes a hundred times the cap, so raising the cap
// makes this test heavier.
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
    // An ordinary open of a pipe for reading blocks until a writer comes, so the reader has to
    // find out what kind of file this is without waiting.
    FifoFeeder fifo(path(), "[S]\nA=1\n");
    ASSERT_TRUE(fifo.made());
    const StoreFile file = ini::readStoreFile(path());
    EXPECT_EQ(file.state, StoreFile::State::Unreadable);
    EXPECT_EQ(file.error, QStringLiteral("not a regular file"));
    EXPECT_FALSE(fifo.served());
}

TEST_F(StoreFileTest, ALinkToADeviceIsNoStore)
{
    // /dev/zero never ends, so reading it whole would not finish. What counts is the link's
    // target, not the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path()));
    EXPECT_EQ(ini::readStoreFile(path()).state, StoreFile::State::Unreadable);
}

TEST_F(StoreFileTest, ASaveReplacesTheFileWhole)
{
    put("old");
    QString error;
    ASSERT_TRUE(ini::saveStoreFile(path(), "new text", &error)) << qPrintable(error);
    EXPECT_EQ(ini::readStoreFile(path()).bytes, "new text");
    // Hidden files are listed too, so a temporary file left behind by the save would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("store.ini")});
}

// Cut short by a file-size limit: the old file stays, with nothing beside it.
TEST_F(StoreFileTest, ASaveCutShortLeavesTheOldFile)
{
    put("old");
    QString error;
    bool written = true;
    {
        // The save needs 300 bytes and fails at 100. The limit holds for every file this process
        // writes, possibly a test report too, so the scope ends before the checks.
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
    // Saving doesn't make missing folders; makeStoreFolder has to be called first.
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
    const QString top = dir.filePath(QStringLiteral("config"));
    const QString folder = top + QStringLiteral("/Ondavox");
    const QString store = folder + QStringLiteral("/settings.ini");
    {
        // Masks at both extremes matter: under 000 a file created with 0666 would be open to
        // everyone, while under 0777 even a folder asked for as 0700 would come out as 0. So the
        // mode can't be left to creation alone.
        const ProcessUmask mask(GetParam());
        QString error;
        ASSERT_TRUE(ini::makeStoreFolder(folder, &error)) << qPrintable(error);
        ASSERT_TRUE(ini::saveStoreFile(store, "[S]\nA=1\n", &error)) << qPrintable(error);
    }
    EXPECT_EQ(permissionBits(top), 0700);
    EXPECT_EQ(permissionBits(folder), 0700);
    EXPECT_EQ(permissionBits(store), 0600);
}

// The masks are octal but to_string writes decimal, so 022 is named umask18 and 0777 umask511.
INSTANTIATE_TEST_SUITE_P(Masks, StoreFileUmask, ::testing::Values(000, 002, 022, 077, 0777),
                         [](const auto &info) { return "umask" + std::to_string(info.param); });

// What is there already keeps the permissions its user gave it.
TEST_F(StoreFileTest, AFolderOrStoreThatIsThereKeepsItsPermissions)
{
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup));
    put("old");
    ASSERT_TRUE(
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // With no bits masked, a replacement file or a reset folder mode would show at once.
    const ProcessUmask mask(0);
    QString error;
    ASSERT_TRUE(ini::makeStoreFolder(folder, &error)) << qPrintable(error);
    ASSERT_TRUE(ini::saveStoreFile(path(), "new", &error)) << qPrintable(error);
    EXPECT_EQ(permissionBits(folder), 0750);
    // A new store would get 0600; the group's read bit survives because the old file had it.
    EXPECT_EQ(permissionBits(path()), 0640);
}

TEST_F(StoreFileTest, AFolderInThePlaceOfAFileCannotBeMade)
{
    put("not a folder");
    QString error;
    EXPECT_FALSE(ini::makeStoreFolder(path() + QStringLiteral("/Ondavox"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
