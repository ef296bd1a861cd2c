/*
 * Tests the settings store through its public calls and checks the bytes, names and modes it
 * leaves on disk. The SettingsStore fixture points the store at a fresh temporary folder before a
 * test and back to the default afterwards; that setting lives outside the fixture, so store calls
 * belong between the two. A test plants a file with put or lets WriteSetting make it, calls the
 * store, then compares what is on disk. Parameterized fixtures do the same for files that are not
 * text, are not the user's own, or are pipes: reads must give defaults, writes must fail, and the
 * planted file must stay.
 */
#include "platform/settings_store/settings_store.h"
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

using namespace settings_store;

// The application's name is also its subfolder's name, which storeFile() spells out in a literal;
// the two must change together.
const QString App = QStringLiteral("Ondavox");
const QString Record = QStringLiteral("RecordProperties");
const QString Triggers = QStringLiteral("Triggers");
const QString Display = QStringLiteral("Display");

// A failed open gives a marker text instead of an empty array, so a missing file cannot pass for
// an empty one.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Rewrites the file in place, as an editor might, where the store replaces it. The bytes are
// flushed when the QFile goes out of scope. A failed ASSERT_TRUE leaves put, but not the test that
// called it.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class SettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An invalid QTemporaryDir has an empty path, and an empty folder name selects the user's
        // own configuration folder, so this check must come before setFolder. A failure here skips
        // the test body.
        ASSERT_TRUE(dir.isValid());
        setFolder(dir.path());
    }
    // Runs even after a failed ASSERT; without it the store would go on pointing at a folder that
    // is deleted with the fixture.
    void TearDown() override { setFolder(QString()); }

    // Written out by hand rather than taken from filePath(), so the store's own path is checked
    // against an independent one. It holds while the folder is dir itself.
    QString storeFile() const { return dir.filePath(QStringLiteral("Ondavox/settings.ini")); }
    QStringList filesBesideStore() const
    {
        // Hidden and System make dot files and pipes show too, so a leftover temporary file with a
        // leading dot is not missed. The store's own file is part of the list.
        return QDir(dir.filePath(QStringLiteral("Ondavox")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsStore, OneFilePerApplicationInTheConfigurationFolder)
{
    EXPECT_EQ(folder(), dir.path());
    EXPECT_EQ(filePath(App), storeFile());
    EXPECT_EQ(filePath(QStringLiteral("Other")),
              dir.filePath(QStringLiteral("Other/settings.ini")));
    // None of these names a single subfolder directly under the configuration folder; the empty
    // path is the refusal.
    for (const char *bad : {"", ".", "..", "a/b", "../Ondavox"})
        EXPECT_TRUE(filePath(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(SettingsStore, TheDefaultFolderIsTheUsersXdgConfigurationFolder)
{
    // A null array means the variable was unset, an empty one that it was set to nothing, and
    // isNull() below keeps the two apart. The environment outlives this test, so it is put back;
    // EXPECT_EQ, unlike ASSERT_EQ, lets that happen after a mismatch.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    setFolder(QString());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(filePath(App), storeFile());
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(SettingsStore, AnEmptyStoreGivesTheDefaults)
{
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples")), QString());
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("x")),
              QStringLiteral("x"));
    // A numeric default comes back as its decimal text.
    EXPECT_EQ(ReadSetting(App, Display, QStringLiteral("MainTop"), -2985), QStringLiteral("-2985"));
    EXPECT_TRUE(ReadSection(App, Triggers).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(storeFile())) << "reading creates nothing";
}

TEST_F(SettingsStore, WrittenValuesAreStoredInTheFileAndReadBack)
{
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("3")));
    ASSERT_TRUE(WriteSetting(App, Display, QStringLiteral("MainTop"), QStringLiteral("1200")));
    // Replaces the first value on its own line: Samples stays ahead of the Display section written
    // in between.
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("2")));
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), 0), QStringLiteral("2"));
    EXPECT_EQ(ReadSetting(App, Display, QStringLiteral("MainTop"), 0), QStringLiteral("1200"));
    EXPECT_EQ(ReadSetting(App, Display, QStringLiteral("Samples"), 7), QStringLiteral("7"))
        << "sections hold their own keys";
    EXPECT_EQ(ReadSetting(QStringLiteral("Other"), Record, QStringLiteral("Samples"), 7),
              QStringLiteral("7"))
        << "applications hold their own sections";
    EXPECT_EQ(contents(storeFile()), "[RecordProperties]\nSamples=2\n\n[Display]\nMainTop=1200\n");
}

TEST_F(SettingsStore, ASectionReadsInTheOrderItsKeysWereFirstWritten)
{
    // The order 3, 1, 4, 2 neither rises nor falls, so any sorting would show. key + 7 skips the
    // seven letters of "Trigger" and leaves the digit: Trigger3 gets the value 3.
    for (const char *key : {"Trigger3", "Trigger1", "Trigger4", "Trigger2"})
        ASSERT_TRUE(
            WriteSetting(App, Triggers, QString::fromLatin1(key), QString::fromLatin1(key + 7)));
    // A key written again keeps its place, here the second, and takes the new value.
    ASSERT_TRUE(WriteSetting(App, Triggers, QStringLiteral("Trigger1"), QStringLiteral("0")));
    ASSERT_TRUE(WriteSetting(App, Display, QStringLiteral("MainTop"), QStringLiteral("0")));
    EXPECT_EQ(ReadSection(App, Triggers),
              (QList<SettingEntry>{{QStringLiteral("Trigger3"), QStringLiteral("3")},
                                   {QStringLiteral("Trigger1"), QStringLiteral("0")},
                                   {QStringLiteral("Trigger4"), QStringLiteral("4")},
                                   {QStringLiteral("Trigger2"), QStringLiteral("2")}}));
    EXPECT_TRUE(ReadSection(App, QStringLiteral("Absent")).isEmpty());
}

TEST_F(SettingsStore, AHandEditIsSeenAtTheNextRead)
{
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("0")));
    put(storeFile(), "[RecordProperties]\nBits=1\n");
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits")), QStringLiteral("1"));
}

// What a read found is not trusted to stay: a change of the same size, made at once, is seen,
// and so is a file that stops being a store.
TEST_F(SettingsStore, EveryReadSeesTheFileAsItIsNow)
{
    put(storeFile(), "[RecordProperties]\nBits=0\n");
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits")), QStringLiteral("0"));
    // The length is the same and the timestamp may be too, so neither can be relied on to show the
    // change.
    put(storeFile(), "[RecordProperties]\nBits=1\n");
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits")), QStringLiteral("1"));
    // The length must be given because of the NUL: 19 bytes of section line, 5 of "Bits=", the NUL
    // and a newline make 26. The NUL makes the file no store, so the default comes back and not
    // the 1 read before.
    put(storeFile(), QByteArray("[RecordProperties]\nBits=\0\n", 26));
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("d")),
              QStringLiteral("d"));
    ASSERT_TRUE(QFile::remove(storeFile()));
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A store that is gone, unlike one that is unreadable, does not block a write: the file is
    // made anew.
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("1")));
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Bits")), QStringLiteral("1"));
}

// The old file is never opened for writing: a save writes a new file and renames it over the
// old one, so an old name for the old file still holds the old store whole.
TEST_F(SettingsStore, ASaveReplacesTheFileInsteadOfRewritingIt)
{
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("1")));
    const QByteArray before = contents(storeFile());
    // This becomes a hard link to the same file, so a save that rewrote in place would change it
    // too. It lies outside the application's folder, so filesBesideStore() does not count it.
    const QString oldName = dir.filePath(QStringLiteral("old.ini"));
    ASSERT_EQ(
        ::link(QFile::encodeName(storeFile()).constData(), QFile::encodeName(oldName).constData()),
        0);

    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("1")));
    EXPECT_EQ(contents(oldName), before);
    EXPECT_EQ(contents(storeFile()), "[RecordProperties]\nSamples=1\nBits=1\n");
    EXPECT_EQ(filesBesideStore(), QStringList{QStringLiteral("settings.ini")})
        << "no temporary file stays behind";
}

// A save that fails half-way, here because the disk is full after a few bytes, leaves the
// previous store as it was and no temporary file beside it.
TEST_F(SettingsStore, ASaveThatFailsMidwayLeavesThePreviousStoreWhole)
{
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("3")));
    const QByteArray before = contents(storeFile());

    bool written = true;
    {
        // The store on disk has 29 bytes and fits under the limit; with the new section and its
        // 200 nines it would have 251, so the save is cut short part of the way. The block keeps
        // the limit away from the checks below.
        const FileSizeLimit limit(40);
        ASSERT_TRUE(limit.set());
        written = WriteSetting(App, Triggers, QStringLiteral("Trigger1"),
                               QString(QStringLiteral("9")).repeated(200));
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(contents(storeFile()), before);
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples")), QStringLiteral("3"));
    EXPECT_EQ(filesBesideStore(), QStringList{QStringLiteral("settings.ini")});
}

struct NotAStore
{
    // Serves as the test's name suffix too, so it must be unique and hold just letters, digits and
    // underscores, as GoogleTest demands.
    const char *what;
    QByteArray bytes;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the
// struct's raw bytes.
void PrintTo(const NotAStore &n, std::ostream *out)
{
    *out << n.what;
}

// Splits each UTF-16 unit into two bytes: S, 0x0053, becomes 53 00 little-endian or 00 53
// big-endian. The mark 0xfeff goes through the same loop and so comes out as ff fe or fe ff.
QByteArray utf16(const QString &text, bool bigEndian, bool byteOrderMark)
{
    QByteArray out;
    const QString all = byteOrderMark ? QChar(0xfeff) + text : text;
    for (const QChar c : all) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        // The length 1 is needed: no terminator follows a lone char, and the high byte of ASCII
        // text is itself zero.
        out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                         : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return out;
}

// Since 131 is odd, the sequence 7, 138, 13 and so on visits all 256 byte values before repeating,
// 16 times over in 4096 bytes. The result is the same at every run.
QByteArray randomBytes()
{
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    return garbage;
}

// A good store but for its encoding: if the bytes were decoded after all, the reads would give 3
// and a Trigger1 entry instead of the defaults.
const QString StoredFormat =
    QStringLiteral("[RecordProperties]\r\nSamples=3\r\n[Triggers]\r\nTrigger1=2\r\n");

class SettingsStoreNotText : public SettingsStore, public ::testing::WithParamInterface<NotAStore>
{
};

// A file that is not text at all may still be someone's store, in another encoding or mangled
// by a tool: it is never written over. Every read gives its default, every write is refused,
// and the log says why.
TEST_P(SettingsStoreNotText, IsKeptAsItIsAndTheProgramRunsOnItsDefaults)
{
    put(storeFile(), GetParam().bytes);
    LogCapture log("platform.settings");
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ReadSection(App, Triggers).isEmpty());
    EXPECT_FALSE(WriteSetting(App, Display, QStringLiteral("MainTop"), QStringLiteral("1200")));
    EXPECT_FALSE(WriteSetting(App, Display, QStringLiteral("MainLeft"), QStringLiteral("300")));
    EXPECT_EQ(contents(storeFile()), GetParam().bytes);
    EXPECT_EQ(filesBesideStore(), QStringList{QStringLiteral("settings.ini")});
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines().first().contains(storeFile())) << qPrintable(log.lines().first());
}

// The last entry is a readable store except for the NUL at its 30th byte, which the explicit
// length of 31 preserves.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreNotText,
    ::testing::Values(NotAStore{"utf16_little_endian", utf16(StoredFormat, false, true)},
                      NotAStore{"utf16_big_endian_without_mark", utf16(StoredFormat, true, false)},
                      NotAStore{"random_bytes", randomBytes()},
                      NotAStore{"text_with_a_nul",
                                QByteArray("[RecordProperties]\nSamples=3\n\0\n", 31)}),
    [](const auto &info) { return std::string(info.param.what); });

// A file edited by hand keeps its comments, the lines the store does not understand and text
// in another encoding through every save; what the store understands reads as written.
TEST_F(SettingsStore, AHandEditedFileKeepsEveryLineThroughASave)
{
    // The byte e9 followed by a space is not valid UTF-8, so the Note line can survive only if it
    // is carried as bytes.
    const QByteArray edited = "; written by hand\n"
                              "[RecordProperties]\n"
                              "# 44100 Hz\n"
                              "Samples = 3\n"
                              "Note=caf\xe9 studio\n"
                              "no equals sign here\n";
    put(storeFile(), edited);
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples")), QStringLiteral("3"));
    ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("1")));
    ASSERT_TRUE(WriteSetting(App, Display, QStringLiteral("MainTop"), QStringLiteral("1200")));
    // Bits lands right after Samples, ahead of the Note line, not at the section's end. Samples
    // keeps its spaces although it reads as plain 3.
    EXPECT_EQ(contents(storeFile()), "; written by hand\n"
                                     "[RecordProperties]\n"
                                     "# 44100 Hz\n"
                                     "Samples = 3\n"
                                     "Bits=1\n"
                                     "Note=caf\xe9 studio\n"
                                     "no equals sign here\n"
                                     "\n"
                                     "[Display]\n"
                                     "MainTop=1200\n");
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples")), QStringLiteral("3"));
}

enum class NotOwn { Link, AnotherUsersFile };

void PrintTo(NotOwn kind, std::ostream *out)
{
    *out << (kind == NotOwn::Link ? "a link" : "another user's file");
}

class SettingsStoreNotOwn : public SettingsStore, public ::testing::WithParamInterface<NotOwn>
{
};

// A settings.ini that is a link would have the program take another user's settings, record
// into their folder and write their file; another user's file is theirs to change. Neither is
// read or written: the program runs on its defaults, and the log says why, once.
TEST_P(SettingsStoreNotOwn, IsNeitherReadNorWrittenAndSaidOnce)
{
    const QByteArray stored = "[RecordProperties]\nSamples=3\n[Triggers]\nTrigger1=2\n";
    QString target = storeFile();
    if (GetParam() == NotOwn::Link) {
        // The target sits outside the application's folder, so the listing below shows the link
        // alone.
        target = dir.filePath(QStringLiteral("elsewhere/settings.ini"));
        put(target, stored);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(storeFile()).path()));
        ASSERT_TRUE(QFile::link(target, storeFile()));
    } else {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give a file to another user";
        put(storeFile(), stored);
        // Root may open the file whoever owns it, so the refusals below must come from the store's
        // own check of the owner, not from the system denying access.
        ASSERT_EQ(::chown(QFile::encodeName(storeFile()).constData(), 65534, 65534), 0);
    }

    LogCapture log("platform.settings");
    // Two rounds of three calls: six refusals must leave one warning.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("d")),
                  QStringLiteral("d"));
        EXPECT_TRUE(ReadSection(App, Triggers).isEmpty());
        EXPECT_FALSE(WriteSetting(App, Display, QStringLiteral("MainTop"), QStringLiteral("1200")));
    }
    EXPECT_EQ(contents(target), stored);
    // A save that renamed a new file over this name would turn the link into a plain file, or give
    // the other user's file a new owner; these two checks catch that.
    EXPECT_EQ(QFileInfo(storeFile()).isSymLink(), GetParam() == NotOwn::Link);
    EXPECT_EQ(QFileInfo(storeFile()).ownerId(), GetParam() == NotOwn::Link ? ::geteuid() : 65534);
    EXPECT_EQ(filesBesideStore(), QStringList{QStringLiteral("settings.ini")});
    // Keeps the lines that name this very store; the closing space marks the end of the path.
    const QStringList warnings =
        log.lines().filter(QStringLiteral("Settings store ") + storeFile() + u' ');
    ASSERT_EQ(warnings.size(), 1) << qPrintable(log.lines().join(u'\n'));
    EXPECT_TRUE(warnings.first().contains(GetParam() == NotOwn::Link
                                              ? QStringLiteral("symbolic link")
                                              : QStringLiteral("owned by user 65534")))
        << qPrintable(warnings.first());
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsStoreNotOwn,
                         ::testing::Values(NotOwn::Link, NotOwn::AnotherUsersFile),
                         [](const auto &info) {
                             return std::string(info.param == NotOwn::Link ? "Link"
                                                                           : "AnotherUsersFile");
                         });

TEST_F(SettingsStore, AFileTooLargeToBeAStoreGivesTheDefaults)
{
    // A readable setting followed by 2 << 20, or 2,097,152, newlines. Blank lines are harmless in
    // a store, so the size must be what makes the read give 0 and not 3.
    const QByteArray big = "[RecordProperties]\nSamples=3\n" + QByteArray(2 << 20, '\n');
    put(storeFile(), big);
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), 0), QStringLiteral("0"));
    EXPECT_FALSE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("1")))
        << "a file that is not a store is not written over";
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), big);
}

TEST_F(SettingsStore, AFolderThatCannotBeMadeRefusesWritesAndReadsAsEmpty)
{
    // Nobody can make a folder below a plain file, not even root, whom missing write permission
    // would not stop.
    put(dir.filePath(QStringLiteral("plain-file")), "not a folder");
    setFolder(dir.filePath(QStringLiteral("plain-file/config")));
    EXPECT_FALSE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("3")));
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), 0), QStringLiteral("0"));
    EXPECT_TRUE(ReadSection(App, Record).isEmpty());
}

TEST_F(SettingsStore, AStoreThatCannotBeReadIsNotOverwritten)
{
    // Makes a folder named settings.ini: something that exists but cannot be read as a file, again
    // even by root.
    ASSERT_TRUE(QDir().mkpath(storeFile()));
    EXPECT_FALSE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("3")));
    EXPECT_TRUE(QFileInfo(storeFile()).isDir());
    EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), 0), QStringLiteral("0"));
}

// One call per test, so each meets a fresh pipe and a failure names the call that touched it.
enum class StoreCall { Read, ReadSection, Write };

class SettingsStoreOnAPipe : public SettingsStore, public ::testing::WithParamInterface<StoreCall>
{
};

// A named pipe where the store should be would hold up start-up until someone wrote to it; it
// is no store, so it reads as empty, is not written over, and is never opened for reading.
TEST_P(SettingsStoreOnAPipe, IsUnreadableAndNeverWaitedFor)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(storeFile()).path()));
    // The pipe needs its folder first, hence the mkpath. The text on offer is a valid store, so a
    // read that got through would give 3 or a Trigger1 entry.
    FifoFeeder fifo(storeFile(), "[RecordProperties]\nSamples=3\n[Triggers]\nTrigger1=2\n");
    ASSERT_TRUE(fifo.made());
    switch (GetParam()) {
    case StoreCall::Read:
        EXPECT_EQ(ReadSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("d")),
                  QStringLiteral("d"));
        break;
    case StoreCall::ReadSection:
        EXPECT_TRUE(ReadSection(App, Triggers).isEmpty());
        break;
    case StoreCall::Write:
        EXPECT_FALSE(WriteSetting(App, Record, QStringLiteral("Bits"), QStringLiteral("1")));
        break;
    }
    // The defaults alone would not prove this: a call could open the pipe and discard what it
    // read.
    EXPECT_FALSE(fifo.served());
    struct stat info
    {
    };
    // lstat looks at the name itself without following a link. A save by rename would have left a
    // plain file here.
    ASSERT_EQ(::lstat(QFile::encodeName(storeFile()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Calls, SettingsStoreOnAPipe,
                         ::testing::Values(StoreCall::Read, StoreCall::ReadSection,
                                           StoreCall::Write),
                         [](const auto &info) {
                             switch (info.param) {
                             case StoreCall::Read:
                                 return std::string("ReadSetting");
                             case StoreCall::ReadSection:
                                 return std::string("ReadSection");
                             case StoreCall::Write:
                                 return std::string("WriteSetting");
                             }
                             // None of the three values gets here; it gives the lambda a result on
                             // the path past the switch.
                             return std::string();
                         });

TEST_F(SettingsStore, IsMadeForItsUserAloneWhateverTheUmask)
{
    // This folder does not exist yet, so the store has to make both levels and the file.
    setFolder(dir.filePath(QStringLiteral("config")));
    {
        // A umask of 0 takes no bits away, so the modes below are the ones the store itself asks
        // for; a careless 0777 or 0666 would show.
        const ProcessUmask mask(0);
        ASSERT_TRUE(WriteSetting(App, Record, QStringLiteral("Samples"), QStringLiteral("3")));
    }
    EXPECT_EQ(permissionBits(dir.filePath(QStringLiteral("config"))), 0700);
    EXPECT_EQ(permissionBits(dir.filePath(QStringLiteral("config/Ondavox"))), 0700);
    EXPECT_EQ(permissionBits(dir.filePath(QStringLiteral("config/Ondavox/settings.ini"))), 0600);
}

TEST_F(SettingsStore, WritesWithoutASectionOrKeyAreRefused)
{
    EXPECT_FALSE(WriteSetting(App, QString(), QStringLiteral("K"), QStringLiteral("1")));
    // A key of nothing but spaces counts as no key.
    EXPECT_FALSE(WriteSetting(App, Record, QStringLiteral("  "), QStringLiteral("1")));
    EXPECT_FALSE(
        WriteSetting(QStringLiteral("../x"), Record, QStringLiteral("K"), QStringLiteral("1")));
    // The first two writes name a valid application, so had either got through, this file would
    // exist.
    EXPECT_FALSE(QFileInfo::exists(storeFile()));
}

} // namespace
