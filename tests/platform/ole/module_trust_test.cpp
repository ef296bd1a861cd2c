/*
 * Checks which module files registeredModuleRefusal turns down for a given user, and the reason it
 * gives. The fixture builds a small tree in a temporary folder: lib with a module file, open,
 * which everyone may write to, and safe, which is empty. The test body alters that tree or picks
 * another path in it as the case asks, then makes one call. No refusal means the module may be
 * loaded; otherwise the reason has to contain the text of the case.
 */
#include "platform/ole/module_trust.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ole::registeredModuleRefusal;

// The user the checks are made for: not root, so that a file of root's and a file of the
// user's are told apart from one of anybody else's, whoever runs the tests.
constexpr uid_t User = 4321;
// Neither root nor User. The expected texts spell this number out as "user 5555", so the two have
// to change together.
constexpr uid_t Stranger = 5555;

// What the test body does to the tree before it asks. Links come in both directions, because the
// folder that holds the link matters as much as the one that holds its target.
enum class Setup {
    None,
    OwnedByTheUser,
    FileOfAStranger,
    FolderOfAStranger,
    FileWritableByGroup,
    FileWritableByEveryone,
    FolderWritableByGroup,
    StickyFolderWritableByEveryone,
    ReadOnlyFile,
    NamedPipe,
    Folder,
    LinkInAnOpenFolder,
    LinkInASafeFolder,
    LinkToAFileInAnOpenFolder,
    Missing,
};

// The refusal text starts with the file or folder at fault, so a case also checks which of the two
// was turned down.
struct Case
{
    const char *name;
    Setup setup;
    const char *refusal; // part of the reason, or null when the module may be loaded
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class OleModuleTrust : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *folder : {"lib", "open", "safe"})
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
        // Folders are created subject to the umask, so their modes are set outright. With a umask
        // of 002, lib would otherwise be writable by its group, and with 022 open would not be
        // writable by everyone.
        chmod("lib", 0755);
        chmod("open", 0777);
        chmod("safe", 0755);
        for (const char *file : {"lib/libx.so", "open/liby.so"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("module");
            f.close();
            chmod(file, 0755);
        }
    }

    // Hides the system function of the same name inside the fixture, which is why the call below
    // is written with a leading ::.
    void chmod(const char *name, mode_t mode)
    {
        ASSERT_EQ(::chmod(path(name).constData(), mode), 0) << name;
    }
    // False when this user may not give files away.
    bool chown(const char *name, uid_t owner)
    {
        return ::chown(path(name).constData(), owner, gid_t(-1)) == 0;
    }
    // The bytes belong to the returned array, so constData() is good only within the expression
    // that calls this.
    QByteArray path(const char *name) const
    {
        return QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
    }
    void link(const char *target, const char *name)
    {
        // The target is written as an absolute path; a relative one would be looked up from the
        // folder of the link.
        ASSERT_EQ(::symlink(path(target).constData(), path(name).constData()), 0);
    }

    QTemporaryDir dir;
};

TEST_P(OleModuleTrust, RegisteredModuleIsLoadedOnlyWhenNobodyElseCouldHavePutItThere)
{
    const Case &c = GetParam();
    const char *module = "lib/libx.so";
    switch (c.setup) {
    case Setup::None:
        break;
    case Setup::OwnedByTheUser:
        // The file and its folder both change hands, since the owner of each is checked.
        if (!chown("lib/libx.so", User) || !chown("lib", User))
            GTEST_SKIP() << "this user cannot give files away";
        break;
    case Setup::FileOfAStranger:
        if (!chown("lib/libx.so", Stranger))
            GTEST_SKIP() << "this user cannot give files away";
        break;
    case Setup::FolderOfAStranger:
        if (!chown("lib", Stranger))
            GTEST_SKIP() << "this user cannot give files away";
        break;
    case Setup::FileWritableByGroup:
        chmod("lib/libx.so", 0775);
        break;
    case Setup::FileWritableByEveryone:
        // 0757 lets everyone else write but not the group, which separates this reason from the
        // one for 0775 above.
        chmod("lib/libx.so", 0757);
        break;
    case Setup::FolderWritableByGroup:
        chmod("lib", 0775);
        break;
    case Setup::StickyFolderWritableByEveryone:
        // The sticky bit does not stop others from adding files, so such a folder is refused like
        // any other that everyone may write to.
        chmod("lib", 01777);
        break;
    case Setup::ReadOnlyFile:
        // Neither write nor execute permission is needed for a module to be accepted.
        chmod("lib/libx.so", 0444);
        break;
    case Setup::NamedPipe:
        // mkfifo fails when the path exists, so the file has to go first. The pipe gets mode 0755,
        // leaving its type as the only thing wrong.
        ASSERT_EQ(::unlink(path("lib/libx.so").constData()), 0);
        ASSERT_EQ(::mkfifo(path("lib/libx.so").constData(), 0755), 0);
        break;
    case Setup::Folder:
        module = "safe";
        break;
    case Setup::LinkInAnOpenFolder:
        // The target is acceptable, but anyone who can write to open could replace the link.
        link("lib/libx.so", "open/libx.so");
        module = "open/libx.so";
        break;
    case Setup::LinkInASafeFolder:
        link("lib/libx.so", "safe/libx.so");
        module = "safe/libx.so";
        break;
    case Setup::LinkToAFileInAnOpenFolder:
        // The reverse: the link lies in a good folder and the file it leads to does not, so the
        // target's folder must be checked too.
        link("open/liby.so", "safe/liby.so");
        module = "safe/liby.so";
        break;
    case Setup::Missing:
        module = "lib/libnone.so";
        break;
    }

    const auto refusal = registeredModuleRefusal(dir.filePath(QString::fromLatin1(module)), User);
    if (!c.refusal) {
        EXPECT_EQ(refusal, std::nullopt) << qPrintable(refusal.value_or(QString()));
        return;
    }
    // Stops the test when there is no refusal, since the next line reads its value.
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QString::fromLatin1(c.refusal))) << qPrintable(*refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OleModuleTrust,
    testing::Values(
        Case{"OwnedByRoot", Setup::None, nullptr},
        Case{"OwnedByTheUser", Setup::OwnedByTheUser, nullptr},
        Case{"ReadOnlyFile", Setup::ReadOnlyFile, nullptr},
        Case{"LinkInASafeFolder", Setup::LinkInASafeFolder, nullptr},
        Case{"FileOfAStranger", Setup::FileOfAStranger, "libx.so belongs to user 5555"},
        Case{"FolderOfAStranger", Setup::FolderOfAStranger, "lib belongs to user 5555"},
        Case{"FileWritableByGroup", Setup::FileWritableByGroup, "libx.so is writable by its group"},
        Case{"FileWritableByEveryone", Setup::FileWritableByEveryone,
             "libx.so is writable by everyone"},
        Case{"FolderWritableByGroup", Setup::FolderWritableByGroup, "lib is writable by its group"},
        Case{"StickyFolderWritableByEveryone", Setup::StickyFolderWritableByEveryone,
             "lib is writable by everyone"},
        Case{"NamedPipe", Setup::NamedPipe, "libx.so is not a regular file"},
        Case{"Folder", Setup::Folder, "safe is not a regular file"},
        Case{"LinkInAnOpenFolder", Setup::LinkInAnOpenFolder, "open is writable by everyone"},
        Case{"LinkToAFileInAnOpenFolder", Setup::LinkToAFileInAnOpenFolder,
             "open is writable by everyone"},
        Case{"Missing", Setup::Missing, "libnone.so cannot be found"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
