/*
 * Checks a registry of classes, ProgIds and type libraries kept in one text file. The fixture
 * points the registry at a file in a temporary folder, and tests then register, look up and
 * unregister entries or write the file by hand first. Results are checked twice over: through the
 * lookup functions, and through the raw bytes, file type and neighbours of the file on disk.
 * Parameterised fixtures repeat the same calls over broken files, files that are not the user's
 * own, pipes, and places that cannot be written. The registry path is state shared by the whole
 * process, so it must be set before the first call and is reset after each test.
 */
#include "platform/ole/class_registry.h"
#include "tests/platform/ini/fifo_feeder.h"
#include "tests/platform/ini/file_size_limit.h"
#include "tests/platform/ini/process_umask.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ole;

// Digits only, so the text of this id reads the same in upper and lower case; the files written by
// hand below spell it out again.
const CLSID classA = *GUID::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const CLSID classB = *GUID::fromString(QStringLiteral("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"));
// Names a type library. Class A refers to it, yet the two are separate entries that are registered
// and removed on their own.
const GUID libA = *GUID::fromString(QStringLiteral("{99999999-8888-7777-6666-555555555555}"));

// A file that cannot be opened gives an empty array, the same as an empty file. The test of
// unwritable places relies on this when there is no file at the path.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // Makes the folder first, since the registry's own folder does not exist when a test starts.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT returns from this helper, which must therefore return void. The file is closed at the
    // end of the function, before the registry looks at it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Registers class A with values that all differ from zero and false, so that a field lost on the
// way shows when it is read back. After the type name come toolbox bitmap 3, insertable, the
// status bits, and type library libA in version 2.5. Only the ProgId varies between callers.
bool registerA(const QString &progId = QStringLiteral("Test.ClassA.1"))
{
    return registerControlClass(QStringLiteral("/opt/ondavox/libA.so"), classA, progId,
                                QStringLiteral("Class A"), 3, true, 0x00020191, libA, 2, 5);
}

// Gives each test a registry path of its own. Tests that need the file or its folder to exist must
// make them, or register something.
class OleClassRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A folder that does not exist yet, as on a first registration.
        path = dir.filePath(QStringLiteral("objects/registry.ini"));
        // Must come before the first registry call of a test, which would otherwise go to the
        // default file.
        setRegistryFilePath(path);
    }
    // An empty path brings back the default one, so the next test does not inherit a path in a
    // deleted folder.
    void TearDown() override { setRegistryFilePath(QString()); }

    QTemporaryDir dir;
    // A test may point this somewhere else, but must then call setRegistryFilePath again, as the
    // registry was given the earlier value.
    QString path;
};

TEST_F(OleClassRegistry, DefaultFileIsInTheXdgConfigFolder)
{
    // The environment belongs to the whole process, so the old value is kept and put back.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    // Drops the path set by SetUp, so that the default is worked out from the variable.
    setRegistryFilePath(QString());
    // Taken while the variable still names the temporary folder. The check comes after the value
    // is put back, so a failing check cannot leave it changed.
    const QString defaultPath = registryFilePath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(defaultPath, dir.path() + QStringLiteral("/ondavox-objects/registry.ini"));
}

// Follows each argument of registerA() to the field it comes back in, and looks the ProgId up in
// the other direction too.
TEST_F(OleClassRegistry, ControlClassReadsBackWithItsProgId)
{
    ASSERT_TRUE(registerA());

    const auto entry = findClass(classA);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->clsid, classA);
    EXPECT_EQ(entry->modulePath, QStringLiteral("/opt/ondavox/libA.so"));
    EXPECT_EQ(entry->progId, QStringLiteral("Test.ClassA.1"));
    EXPECT_EQ(entry->typeName, QStringLiteral("Class A"));
    EXPECT_TRUE(entry->control);
    EXPECT_EQ(entry->statusBits, 0x00020191u);
    EXPECT_EQ(entry->toolboxBitmap, 3);
    EXPECT_TRUE(entry->insertable);
    EXPECT_EQ(entry->typeLib, libA);
    EXPECT_EQ(entry->typeLibMajor, 2);
    EXPECT_EQ(entry->typeLibMinor, 5);

    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), classA);
    // A ProgId must match as a whole: the same name with another version number at its end finds
    // nothing.
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.2")), std::nullopt);
    EXPECT_EQ(findClass(classB), std::nullopt);
}

// A relative path would mean another file once a program ran from another folder, so it is
// completed with the current folder at registration.
TEST_F(OleClassRegistry, RelativeModulePathIsStoredAbsolute)
{
    ASSERT_TRUE(registerPropertyPageClass(QStringLiteral("modules/libpage.so"), classB,
                                          QStringLiteral("Page")));
    const auto entry = findClass(classB);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->modulePath,
              QDir::current().absoluteFilePath(QStringLiteral("modules/libpage.so")));
}

TEST_F(OleClassRegistry, PropertyPageClassIsNoControlAndHasNoProgId)
{
    ASSERT_TRUE(registerPropertyPageClass(QStringLiteral("/opt/ondavox/libA.so"), classB,
                                          QStringLiteral("Class A property page")));
    const auto entry = findClass(classB);
    ASSERT_TRUE(entry);
    // The control flag is what tells the two kinds of class apart when they are read back.
    EXPECT_FALSE(entry->control);
    EXPECT_TRUE(entry->progId.isEmpty());
    EXPECT_EQ(entry->typeName, QStringLiteral("Class A property page"));
}

// Both parts of the version must match: with 2.5 registered, neither 2.4 nor 1.5 finds it, so
// there is no falling back to a near version.
TEST_F(OleClassRegistry, TypeLibraryIsFoundByIdAndExactVersion)
{
    ASSERT_TRUE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                QStringLiteral("Library A")));
    const auto entry = findTypeLib(libA, 2, 5);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->modulePath, QStringLiteral("/opt/ondavox/libA.so"));
    EXPECT_EQ(entry->description, QStringLiteral("Library A"));
    EXPECT_EQ(findTypeLib(libA, 2, 4), std::nullopt);
    EXPECT_EQ(findTypeLib(libA, 1, 5), std::nullopt);
}

TEST_F(OleClassRegistry, TextsWithLineBreaksAndSeparatorsSurvive)
{
    // Holds what a format of one key per line could trip over: blanks at both ends that trimming
    // would lose, an equals sign, a backslash, line breaks, and a line that looks like a section
    // header.
    const QString name = QStringLiteral(" \u00a0A = B\\C\nsecond line\r\n[Class x]\u2028\t");
    // The blank at the end belongs to the path and must come back with it.
    const QString module = QStringLiteral("/opt/on da=vox/lib\\A.so ");
    ASSERT_TRUE(registerControlClass(module, classA, QStringLiteral("Test.ClassA.1"), name, 0,
                                     false, 0, GUID{}, 0, 0));
    const auto entry = findClass(classA);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->typeName, name);
    EXPECT_EQ(entry->modulePath, module);
}

// A ProgId is written inside a section header, as in [ProgId Test.ClassA.1], and a header is one
// line.
TEST_F(OleClassRegistry, ProgIdThatCannotBeOneLineIsRefused)
{
    EXPECT_FALSE(registerA(QStringLiteral("Test.\nClassA")));
    // The refusal covers the whole registration: the class is not stored without its ProgId.
    EXPECT_EQ(findClass(classA), std::nullopt);
}

// One class has one ProgId. The entry of the old one must go along, or it would still lead to the
// class.
TEST_F(OleClassRegistry, RegisteringAgainUnderANewProgIdDropsTheOldOne)
{
    ASSERT_TRUE(registerA(QStringLiteral("Test.ClassA.1")));
    ASSERT_TRUE(registerA(QStringLiteral("Test.ClassA.2")));
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.2")), classA);
    EXPECT_EQ(findClass(classA)->progId, QStringLiteral("Test.ClassA.2"));
}

TEST_F(OleClassRegistry, UnregisterRemovesClassAndProgIdButNoOtherEntry)
{
    ASSERT_TRUE(registerA());
    // Class B uses the same type library as class A, so removing A must leave both B and the
    // library alone.
    ASSERT_TRUE(registerControlClass(QStringLiteral("/opt/ondavox/libB.so"), classB,
                                     QStringLiteral("Test.ClassB.1"), QStringLiteral("Class B"), 0,
                                     false, 0, libA, 2, 5));
    ASSERT_TRUE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                QStringLiteral("Library A")));

    ASSERT_TRUE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    EXPECT_EQ(findClass(classA), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
    EXPECT_TRUE(findClass(classB));
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassB.1")), classB);
    EXPECT_TRUE(findTypeLib(libA, 2, 5));

    // The library goes only when it is unregistered itself, even though class B still refers to
    // it.
    ASSERT_TRUE(unregisterTypeLib(libA, 2, 5));
    EXPECT_EQ(findTypeLib(libA, 2, 5), std::nullopt);
}

// The ProgId passed in is removed only if it leads to the class being unregistered. Here it leads
// to class B, and class A was never registered, so the call succeeds and changes nothing for B.
TEST_F(OleClassRegistry, UnregisterLeavesAProgIdThatNamesAnotherClass)
{
    ASSERT_TRUE(registerControlClass(QStringLiteral("/opt/ondavox/libB.so"), classB,
                                     QStringLiteral("Test.Shared"), QStringLiteral("Class B"), 0,
                                     false, 0, GUID{}, 0, 0));
    ASSERT_TRUE(unregisterClass(classA, QStringLiteral("Test.Shared")));
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.Shared")), classB);
}

// No registry file exists at this point, nor its folder. Removing nothing counts as success, also
// with an empty ProgId.
TEST_F(OleClassRegistry, UnregisteringWhatIsNotThereSucceeds)
{
    EXPECT_TRUE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    EXPECT_TRUE(unregisterClass(classA, QString()));
    EXPECT_TRUE(unregisterTypeLib(libA, 2, 5));
}

TEST_F(OleClassRegistry, FileIsReplacedWholeAndNothingIsLeftBeside)
{
    ASSERT_TRUE(registerA());
    const QByteArray first = readAll(path);

    // A second name for the first file: a writer that overwrote in place would change it too.
    const QString firstLink = dir.filePath(QStringLiteral("first.ini"));
    // Both names now lead to the same inode. A save that renames a new file over path leaves
    // firstLink with the old bytes.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(firstLink).constData()),
              0);
    ASSERT_TRUE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                QStringLiteral("Library A")));
    // Class B was never registered; the call is here to show that such a removal leaves no stray
    // file either.
    ASSERT_TRUE(unregisterClass(classB, QString()));

    EXPECT_EQ(readAll(firstLink), first);
    EXPECT_NE(readAll(path), first);
    EXPECT_TRUE(findTypeLib(libA, 2, 5));
    // Folders and hidden files are listed too, so a lock file or a temporary file left in the
    // folder would fail this. The extra link lies one folder up and is not counted.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("registry.ini")});
}

TEST_F(OleClassRegistry, IsMadeForItsUserAloneWhateverTheUmask)
{
    {
        // With mask 0 a plain mkdir or open would leave the modes as wide as they were asked for.
        // The registration makes both the objects folder and the file.
        const ProcessUmask mask(0);
        ASSERT_TRUE(registerA());
    }
    EXPECT_EQ(permissionBits(dir.filePath(QStringLiteral("objects"))), 0700);
    EXPECT_EQ(permissionBits(path), 0600);
}

// Only the keys that are known matter here. Colour and the Gadget section are passed over, and a
// key that is missing takes its default: without Control, the class is no control.
TEST_F(OleClassRegistry, HandWrittenFileReadsWithCommentsCrLfAndUnknownKeys)
{
    writeAll(path, "# written by hand\r\n"
                   "; another comment\r\n"
                   "\r\n"
                   "[Class {11111111-2222-3333-4444-555555555555}]\r\n"
                   "Module=/opt/ondavox/libA.so\r\n"
                   "ProgId=Test.ClassA.1\r\n"
                   "Colour=blue\r\n"
                   "StatusBits=131473\r\n"
                   "\r\n"
                   "[Gadget whatever]\r\n"
                   "Size=3\r\n"
                   "\r\n"
                   "[ProgId Test.ClassA.1]\r\n"
                   "Class={11111111-2222-3333-4444-555555555555}\r\n");
    const auto entry = findClass(classA);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->modulePath, QStringLiteral("/opt/ondavox/libA.so"));
    // 131473 is 0x00020191 in decimal, the same value registerA() passes.
    EXPECT_EQ(entry->statusBits, 131473u);
    EXPECT_FALSE(entry->control);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), classA);
}

// Each of these holds a good entry for class A beside something that is not: none of the file
// may be believed.
const char *const goodEntry = "[Class {11111111-2222-3333-4444-555555555555}]\n"
                              "Module=/opt/ondavox/libA.so\n"
                              "[ProgId Test.ClassA.1]\n"
                              "Class={11111111-2222-3333-4444-555555555555}\n";

// A piece of text to put after goodEntry, and the name its test gets.
struct BrokenFile
{
    const char *name;
    QByteArray defect;
};

// Without this GoogleTest would print the bytes of the struct, which say little about the case.
void PrintTo(const BrokenFile &b, std::ostream *out)
{
    *out << b.name;
}

class OleClassRegistryBrokenFile : public OleClassRegistry,
                                   public testing::WithParamInterface<BrokenFile>
{
};

// A registry that cannot be believed is still the only record of the classes it names: every
// change is refused until someone mends it, so none of them is lost to the next registration.
TEST_P(OleClassRegistryBrokenFile, CountsAsEmptyAndIsNotWrittenOver)
{
    // The good entry comes first, so a reader that kept what it had understood before the defect
    // would find class A and fail the test.
    const QByteArray broken = goodEntry + GetParam().defect;
    writeAll(path, broken);

    // Lookups do not report an error: a broken file looks to them as if nothing were registered.
    EXPECT_EQ(findClass(classA), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
    EXPECT_EQ(findTypeLib(libA, 2, 5), std::nullopt);

    EXPECT_FALSE(registerControlClass(QStringLiteral("/opt/ondavox/libB.so"), classB,
                                      QStringLiteral("Test.ClassB.1"), QStringLiteral("Class B"), 0,
                                      false, 0, GUID{}, 0, 0));
    EXPECT_FALSE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                 QStringLiteral("Library A")));
    EXPECT_FALSE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    // Byte for byte the same: four refused changes have not even tidied the file.
    EXPECT_EQ(readAll(path), broken);
}

// Binary gives its length, 13, because the text starts with a zero byte and would otherwise end
// there: four bytes, the seven of garbage, a zero and a line break. SameClassTwice is sound on its
// own and breaks the file only because goodEntry already holds that class. TypeLibWithoutVersion
// has an id but no version in its header. Each defect follows a complete entry, so the line breaks
// at the end of goodEntry matter.
INSTANTIATE_TEST_SUITE_P(
    Defects, OleClassRegistryBrokenFile,
    testing::Values(
        BrokenFile{"Binary", QByteArray("\x00\xff\xfe\x01garbage\x00\n", 13)},
        BrokenFile{"LineWithoutKey", "just some words\n"},
        BrokenFile{"UnclosedHeader", "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\n"},
        BrokenFile{"BadClassId", "[Class {AAAAAAAA-BBBB-CCCC-DDDD}]\nModule=/x.so\n"},
        BrokenFile{"ClassWithoutModule", "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}]\n"},
        BrokenFile{"BadNumber", "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}]\nModule=/x.so\n"
                                "StatusBits=lots\n"},
        BrokenFile{"BadBoolean", "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}]\nModule=/x.so\n"
                                 "Control=maybe\n"},
        BrokenFile{"BadEscape",
                   "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}]\nModule=/x\\q.so\n"},
        BrokenFile{"SameKeyTwice",
                   "[Class {AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}]\nModule=/x.so\nModule=/y.so\n"},
        BrokenFile{"SameClassTwice", "[Class {11111111-2222-3333-4444-555555555555}]\n"
                                     "Module=/opt/ondavox/other.so\n"},
        BrokenFile{"ProgIdWithoutClass", "[ProgId Test.Other]\n"},
        BrokenFile{"TypeLibWithoutVersion",
                   "[TypeLib {99999999-8888-7777-6666-555555555555}]\nModule=/x.so\n"}),
    [](const testing::TestParamInfo<BrokenFile> &info) { return std::string(info.param.name); });

// Another program's entries, and the keys a newer registration adds, are kept through every
// rewrite; only what a change is about is touched.
TEST_F(OleClassRegistry, EntriesAndKeysItDoesNotKnowSurviveARewrite)
{
    // Colour is an unknown key in a section the registry does know, Gadget is a section of an
    // unknown kind, and Licence is a header of a single word. The three have to be kept in
    // different places.
    writeAll(path, "[Class {11111111-2222-3333-4444-555555555555}]\n"
                   "Module=/opt/ondavox/libA.so\n"
                   "Colour=blue\n"
                   "\n"
                   "[Gadget whatever]\n"
                   "Size=3\n"
                   "\n"
                   "[Licence]\n"
                   "Holder=Studio 2\n");
    ASSERT_TRUE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                QStringLiteral("Library A")));
    // Class A is already in the file, so this changes an existing entry. It must set the known
    // keys and leave Colour where it is.
    ASSERT_TRUE(registerA());
    ASSERT_TRUE(unregisterTypeLib(libA, 2, 5));

    const QByteArray after = readAll(path);
    EXPECT_TRUE(after.contains("Colour=blue\n")) << after.constData();
    // Searching for header and key as one text shows that the key still stands under its own
    // header.
    EXPECT_TRUE(after.contains("[Gadget whatever]\nSize=3\n")) << after.constData();
    EXPECT_TRUE(after.contains("[Licence]\nHolder=Studio 2\n")) << after.constData();
    const auto entry = findClass(classA);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->progId, QStringLiteral("Test.ClassA.1"));
    EXPECT_EQ(entry->typeName, QStringLiteral("Class A"));
    EXPECT_EQ(findTypeLib(libA, 2, 5), std::nullopt);

    // Unregistering a class takes its whole entry, unknown keys and all.
    ASSERT_TRUE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    // Colour belonged to class A's entry and goes with it, while the unknown section stays.
    EXPECT_FALSE(readAll(path).contains("Colour=blue"));
    EXPECT_TRUE(readAll(path).contains("[Gadget whatever]"));
}

// An entry written by hand in another spelling is the same entry: registering its class again
// changes it in place rather than adding a second one, which would make the file unreadable.
TEST_F(OleClassRegistry, AnEntryInAnotherSpellingIsUpdatedInPlace)
{
    // The headers are in lower case and the version is written 02.05, which means 2.5. The ProgId
    // differs in case from the one registerA() passes, yet it is the same ProgId.
    writeAll(path, "[class {11111111-2222-3333-4444-555555555555}]\n"
                   "Module=/opt/old/libA.so\n"
                   "ProgId=test.classa.1\n"
                   "[progid test.classa.1]\n"
                   "Class={11111111-2222-3333-4444-555555555555}\n"
                   "[typelib {99999999-8888-7777-6666-555555555555} 02.05]\n"
                   "Module=/opt/old/libA.so\n");
    ASSERT_TRUE(registerA());
    ASSERT_TRUE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                QStringLiteral("Library A")));

    const QByteArray after = readAll(path);
    // One header of each kind, in the spelling it was written in: neither a second entry nor a
    // respelled header.
    EXPECT_EQ(after.count("[class "), 1) << after.constData();
    EXPECT_EQ(after.count("[progid "), 1) << after.constData();
    EXPECT_EQ(after.count("[typelib "), 1) << after.constData();
    EXPECT_FALSE(after.contains("[Class ")) << after.constData();
    // The new path shows that the old entry was really updated, and not merely left alone.
    EXPECT_EQ(findClass(classA)->modulePath, QStringLiteral("/opt/ondavox/libA.so"));
    EXPECT_EQ(findTypeLib(libA, 2, 5)->modulePath, QStringLiteral("/opt/ondavox/libA.so"));
    // Lookup by ProgId ignores case as well; this is a third spelling of the same name.
    EXPECT_EQ(clsidFromProgId(QStringLiteral("TEST.CLASSA.1")), classA);
}

TEST_F(OleClassRegistry, AFileTooLargeToBeARegistryIsNeitherReadNorWrittenOver)
{
    // 2 << 20 is 2097152, so two MiB of empty lines follow a good entry. Empty lines are allowed
    // in a registry, as the test of the file written by hand shows, which leaves size as the only
    // ground for refusal.
    const QByteArray big = goodEntry + QByteArray(2 << 20, '\n');
    writeAll(path, big);
    EXPECT_EQ(findClass(classA), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
    EXPECT_FALSE(registerPropertyPageClass(QStringLiteral("/opt/ondavox/libA.so"), classB,
                                           QStringLiteral("Page")));
    // Refused without being cut down to a size that could be read.
    EXPECT_EQ(readAll(path), big);
}

// The two kinds of file at the registry's path that are not the user's own.
enum class NotOwn { Link, AnotherUsersFile };

void PrintTo(NotOwn kind, std::ostream *out)
{
    *out << (kind == NotOwn::Link ? "a link" : "another user's file");
}

class OleClassRegistryNotOwn : public OleClassRegistry, public testing::WithParamInterface<NotOwn>
{
};

// A registry.ini that is a link would have containers start the modules another user's
// registry names, and registration replace that user's file; another user's registry is
// theirs. Neither is read or written, and the log says why once, however often it is looked in.
TEST_P(OleClassRegistryNotOwn, IsNeitherReadNorWritten)
{
    // The file whose bytes must not change: the one behind the link, or the one at path itself.
    QString target = path;
    if (GetParam() == NotOwn::Link) {
        target = dir.filePath(QStringLiteral("elsewhere/registry.ini"));
        writeAll(target, goodEntry);
        // QFile::link makes no folders. In the other branch writeAll() makes the folder.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::link(target, path));
    } else {
        // Only root may change the owner of a file. The case with the link needs no such right and
        // runs for any user.
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        writeAll(path, goodEntry);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }

    // Starts to listen before the first lookup, since the reason is expected only once.
    LogCapture log("platform.ole.registry");
    EXPECT_EQ(findClass(classA), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
    EXPECT_EQ(findTypeLib(libA, 2, 5), std::nullopt);
    EXPECT_FALSE(registerPropertyPageClass(QStringLiteral("/opt/ondavox/libA.so"), classB,
                                           QStringLiteral("Page")));
    EXPECT_FALSE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    EXPECT_EQ(readAll(target), goodEntry);
    // Had a save renamed a new file over path, the link would now be a plain file.
    EXPECT_EQ(QFileInfo(path).isSymLink(), GetParam() == NotOwn::Link);
    EXPECT_EQ(
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList{QStringLiteral("registry.ini")});
    const QString reason = GetParam() == NotOwn::Link ? QStringLiteral("a symbolic link")
                                                      : QStringLiteral("owned by user 65534");
    // Five calls have met the file by now, yet just one line may say that it counts as empty.
    // Other lines, such as those about refused changes, are filtered out first.
    const QStringList read = log.lines().filter(QStringLiteral("counts as empty"));
    ASSERT_EQ(read.size(), 1) << qPrintable(log.lines().join(u'\n'));
    // The line must give the path followed by the reason, so whoever reads the log can find the
    // file.
    EXPECT_TRUE(read.first().contains(path + QStringLiteral(": ") + reason))
        << qPrintable(read.first());
}

INSTANTIATE_TEST_SUITE_P(Kinds, OleClassRegistryNotOwn,
                         testing::Values(NotOwn::Link, NotOwn::AnotherUsersFile),
                         [](const auto &info) {
                             // Test names may not hold blanks or apostrophes, so the texts of
                             // PrintTo cannot be used here.
                             return std::string(info.param == NotOwn::Link ? "Link"
                                                                           : "AnotherUsersFile");
                         });

// A save cut short, here by a file-size limit a few bytes in, leaves the previous registry
// whole and nothing beside it.
TEST_F(OleClassRegistry, ASaveThatFailsMidwayLeavesThePreviousRegistryWhole)
{
    ASSERT_TRUE(registerA());
    const QByteArray before = readAll(path);

    bool registered = true;
    {
        // The old text plus 16 bytes: the 400 letters of the new type name alone go far beyond
        // that, so the write breaks off partway.
        const FileSizeLimit limit(rlim_t(before.size() + 16));
        ASSERT_TRUE(limit.set());
        registered = registerPropertyPageClass(QStringLiteral("/opt/ondavox/libA.so"), classB,
                                               QString(400, u'p'));
    }

    // Checked outside the inner block, when the limit object is gone.
    EXPECT_FALSE(registered);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(findClass(classB), std::nullopt);
    EXPECT_TRUE(findClass(classA));
}

// The calls to try against a pipe, two that look up and two that change.
enum class RegistryCall { FindClass, FindProgId, Register, Unregister };

class OleClassRegistryOnAPipe : public OleClassRegistry,
                                public testing::WithParamInterface<RegistryCall>
{
};

// A named pipe in place of the registry would hold up whoever creates a control until
// someone wrote to it: it is no registry, and is never opened for reading.
TEST_P(OleClassRegistryOnAPipe, IsUnreadableAndNeverWaitedFor)
{
    // The pipe needs its folder, which only a registration would make otherwise.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The text on offer is a good registry, so a lookup that did read the pipe would find class A
    // and fail for that reason too.
    FifoFeeder fifo(path, goodEntry);
    ASSERT_TRUE(fifo.made());
    // One call in each test, so that each is the first to meet the pipe, and a call that hangs can
    // be told by the test's name.
    switch (GetParam()) {
    case RegistryCall::FindClass:
        EXPECT_EQ(findClass(classA), std::nullopt);
        break;
    case RegistryCall::FindProgId:
        EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
        break;
    case RegistryCall::Register:
        EXPECT_FALSE(registerA());
        break;
    case RegistryCall::Unregister:
        EXPECT_FALSE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
        break;
    }
    EXPECT_FALSE(fifo.served());
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // The refused changes must not have put a regular file in the pipe's place. lstat looks at the
    // name without opening it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Calls, OleClassRegistryOnAPipe,
                         testing::Values(RegistryCall::FindClass, RegistryCall::FindProgId,
                                         RegistryCall::Register, RegistryCall::Unregister),
                         [](const testing::TestParamInfo<RegistryCall> &info) {
                             switch (info.param) {
                             case RegistryCall::FindClass:
                                 return std::string("FindClass");
                             case RegistryCall::FindProgId:
                                 return std::string("FindProgId");
                             case RegistryCall::Register:
                                 return std::string("Register");
                             case RegistryCall::Unregister:
                                 return std::string("Unregister");
                             }
                             // Reached only by a value outside the enum; it gives the function a
                             // result on that path too.
                             return std::string();
                         });

TEST_F(OleClassRegistry, FolderInPlaceOfTheFileIsNotReadAsARegistry)
{
    // mkpath makes registry.ini itself a folder. Lookups then find nothing, just as with a missing
    // file.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(findClass(classA), std::nullopt);
    EXPECT_EQ(clsidFromProgId(QStringLiteral("Test.ClassA.1")), std::nullopt);
}

// Every way a registry file can be impossible to write; each function must say so.
enum class Unwritable { PathIsAFolder, FolderIsAFile, FolderIsReadOnly, FileIsUnreadable };

// Serves both PrintTo and the test names, so it must give letters and digits only.
const char *name(Unwritable way)
{
    switch (way) {
    case Unwritable::PathIsAFolder:
        return "PathIsAFolder";
    case Unwritable::FolderIsAFile:
        return "FolderIsAFile";
    case Unwritable::FolderIsReadOnly:
        return "FolderIsReadOnly";
    case Unwritable::FileIsUnreadable:
        return "FileIsUnreadable";
    }
    return "";
}

void PrintTo(Unwritable way, std::ostream *out)
{
    *out << name(way);
}

// Takes permissions away from a path, and gives them back at the end of the test.
class Permissions
{
public:
    // Runs also when a test is skipped or ends early. Without it a folder without write permission
    // could keep the temporary folder from being deleted.
    ~Permissions()
    {
        if (!m_path.isEmpty())
            ::chmod(QFile::encodeName(m_path).constData(), m_restore);
    }
    // False when the permissions do not hold for this user (root reads and writes anyway).
    bool take(const QString &path, mode_t mode, mode_t restore, int deniedAccess)
    {
        // Noted before chmod, so the destructor restores the mode even when this returns false and
        // the test is skipped.
        m_path = path;
        m_restore = restore;
        const QByteArray name = QFile::encodeName(path);
        // chmod can succeed and still deny nothing: for root, access() grants W_OK on a 0555
        // folder, and the result is false.
        return ::chmod(name.constData(), mode) == 0 &&
               ::access(name.constData(), deniedAccess) != 0;
    }
    void giveBack()
    {
        ::chmod(QFile::encodeName(m_path).constData(), m_restore);
        // An empty path tells the destructor that there is nothing left to restore.
        m_path.clear();
    }

private:
    QString m_path;
    mode_t m_restore = 0;
};

class OleClassRegistryUnwritable : public OleClassRegistry,
                                   public testing::WithParamInterface<Unwritable>
{
};

TEST_P(OleClassRegistryUnwritable, EveryChangeReportsFailure)
{
    // A local object, so it is destroyed before the fixture's temporary folder, which needs the
    // permissions back to be removed.
    Permissions permissions;
    // Stays empty in the first two cases, where no registry file exists.
    QByteArray before;
    switch (GetParam()) {
    case Unwritable::PathIsAFolder:
        ASSERT_TRUE(QDir().mkpath(path));
        break;
    case Unwritable::FolderIsAFile:
        writeAll(dir.filePath(QStringLiteral("plain")), "not a folder");
        // The parent of this path is a plain file, so the folder for the registry can neither be
        // found nor made.
        path = dir.filePath(QStringLiteral("plain/registry.ini"));
        setRegistryFilePath(path);
        break;
    case Unwritable::FolderIsReadOnly:
        ASSERT_TRUE(registerA());
        before = readAll(path);
        // 0555 still lets the registry be read but allows no new file beside it, and a save needs
        // one. The check asks for W_OK, the right that must be missing.
        if (!permissions.take(QFileInfo(path).absolutePath(), 0555, 0755, W_OK))
            GTEST_SKIP() << "a read-only folder is still writable for this user";
        break;
    case Unwritable::FileIsUnreadable:
        // Not the same as a file in a form the program does not read: one it cannot even open
        // may be perfectly good, and is not written over.
        ASSERT_TRUE(registerA());
        before = readAll(path);
        // Mode 0 denies reading while the folder stays writable. A save by rename would therefore
        // work, and the refusal has to come from the failed read.
        if (!permissions.take(path, 0, 0644, R_OK))
            GTEST_SKIP() << "an unreadable file is still readable for this user";
        break;
    }
    // A new ProgId makes this a real change even where class A is registered already.
    EXPECT_FALSE(registerA(QStringLiteral("Test.ClassA.9")));
    EXPECT_FALSE(registerPropertyPageClass(QStringLiteral("/opt/ondavox/libA.so"), classB,
                                           QStringLiteral("Page")));
    EXPECT_FALSE(registerTypeLib(QStringLiteral("/opt/ondavox/libA.so"), libA, 2, 5,
                                 QStringLiteral("Library A")));
    EXPECT_FALSE(unregisterClass(classA, QStringLiteral("Test.ClassA.1")));
    // This library was never registered, yet failure is expected: having nothing to remove counts
    // as success only where the registry can be read and written.
    EXPECT_FALSE(unregisterTypeLib(libA, 2, 5));

    // Must come before the comparison, since readAll() could not open a file of mode 0 and would
    // return nothing. In the first two cases no path was taken, and chmod of an empty path changes
    // nothing.
    permissions.giveBack();
    // With a folder at the path, or a plain file above it, readAll() gives an empty array, which
    // equals the untouched before.
    EXPECT_EQ(readAll(path), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, OleClassRegistryUnwritable,
                         testing::Values(Unwritable::PathIsAFolder, Unwritable::FolderIsAFile,
                                         Unwritable::FolderIsReadOnly,
                                         Unwritable::FileIsUnreadable),
                         [](const testing::TestParamInfo<Unwritable> &info) {
                             return std::string(name(info.param));
                         });

} // namespace
