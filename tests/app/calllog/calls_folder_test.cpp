// The calls folder on a real file system: which names a listing gives, and renames and
// deletions that never reach past the folder or over another call.
#include "app/calllog/calls_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/app/calllog/held_call_file.h"
#include "tests/app/calllog/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The names a listing hands on, in its order.
QStringList listed(const QString &folder, int limit = MaxListedNames)
{
    // Each name is copied with toString() because a QStringView does not own its characters. The
    // number of names left out, which listCallFiles returns, is dropped here;
    // OverTheLimitTheNewestAreTaken calls listCallFiles itself to check it.
    QStringList names;
    listCallFiles(
        folder, [&](QStringView name) { names << name.toString(); }, limit);
    return names;
}

// Gives each test a temporary root with an empty Calls folder in it. The root around that folder
// is where tests put files that listing, renaming and deleting must leave alone.
class CallsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The folder is made under its literal name and then addressed through CallsFolder(). If
        // the two spellings differed, make() would fail, since open() creates no directories.
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Calls")));
        folder = CallsFolder(root.path());
    }

    // A file by its bytes, so that names need not be UTF-8.
    bool make(const QByteArray &name, const QByteArray &content = "call")
    {
        const QByteArray path = QFile::encodeName(folder) + '/' + name;
        // O_EXCL makes a name that is already there a failure instead of truncating the file, so
        // ASSERT_TRUE(make(...)) also proves that the name was free.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        // A short write counts as a failure. The result is kept in a variable so that the
        // descriptor is closed either way.
        const bool written =
            ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
        ::close(fd);
        return written;
    }
    bool make(const char *utf8) { return make(QByteArray(utf8)); }
    QByteArray content(const QString &name) const
    {
        QFile f(folder + u'/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Hidden and system entries are included, so anything left behind in the folder, a dot file
    // for instance, breaks the exact comparisons the tests make. Sorting makes the result
    // independent of directory order.
    QStringList names() const
    {
        QStringList all = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
        all.sort();
        return all;
    }
    // Hides the free function of the same name, hence the :: in the call. The result is sorted
    // because a listing comes in the file system's order, which a test cannot predict.
    QStringList listed(int limit = MaxListedNames) const
    {
        QStringList out = ::listed(folder, limit);
        out.sort();
        return out;
    }

    QTemporaryDir root;
    QString folder;
};

TEST_F(CallsFolderTest, OneSpellingForTheFolderAndItsFiles)
{
    // Only text is compared here; the test creates no such folder.
    EXPECT_EQ(CallsFolder(QStringLiteral("/opt/ondavox")), QStringLiteral("/opt/ondavox/Calls"));
    EXPECT_EQ(CallFilePath(QStringLiteral("/opt/ondavox"), QStringLiteral("a» b µ1.wav")),
              QStringLiteral("/opt/ondavox/Calls/a» b µ1.wav"));
}

TEST_F(CallsFolderTest, ListsPlainVisibleWaveFilesOnly)
{
    // 251 letters and the four bytes of ".wav" make 255 bytes, the longest file name common Linux
    // file systems take.
    const QByteArray longName = QByteArray(251, 'x') + ".wav";
    ASSERT_EQ(longName.size(), 255);
    // Names that should be listed and names that should not are mixed. The suffix counts in either
    // case, and blanks or a line break in a name do no harm. "wav" has no dot, "call.wav.bak" ends
    // otherwise, and ".wav" is a hidden file, not a nameless wave file.
    for (const char *name :
         {"Caller One» 960717143005 µ45230.wav", "SHOUTED» 960717143005 µ1.WAV", "Mixed.WaV",
          "a.wav", "»»µµ.wav", "line\nbreak» 960717143005 µ2.wav", "   .wav", "notes.txt",
          "call.wav.bak", "wav", ".hidden» 960717143005 µ3.wav", ".wav"})
        ASSERT_TRUE(make(name)) << name;
    ASSERT_TRUE(make(longName));
    // Names that are no UTF-8 cannot be named again through text.
    ASSERT_TRUE(make(QByteArray("bad\xff» 960717143005 µ4.wav")));
    // The bytes c0 af are an overlong form of the slash, which a strict UTF-8 decoder refuses.
    ASSERT_TRUE(make(QByteArray("overlong \xc0\xaf.wav")));
    // From here on the names fit but the entries are no regular files: a directory, a link and a
    // pipe. The link points to a wave file that exists, so a listing that followed links would
    // wrongly take it.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Folder» 960717143005 µ5.wav")));
    QFile outside(root.filePath(QStringLiteral("outside.wav")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), folder + QStringLiteral("/Link» 960717 µ6.wav")));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.wav")).constData(), 0644), 0);

    QStringList expected = {QStringLiteral("Caller One» 960717143005 µ45230.wav"),
                            QStringLiteral("SHOUTED» 960717143005 µ1.WAV"),
                            QStringLiteral("Mixed.WaV"),
                            QStringLiteral("a.wav"),
                            QStringLiteral("»»µµ.wav"),
                            QStringLiteral("line\nbreak» 960717143005 µ2.wav"),
                            QStringLiteral("   .wav"),
                            QString::fromLatin1(longName)};
    // Both sides are sorted by the same rule, so only the set of names is compared, not its order.
    expected.sort();
    EXPECT_EQ(listed(), expected);
}

// Over the limit, the newest by their stamp are handed on, in the file system's order; a name
// with no stamp, or one of another shape, is the oldest, and a name that is no text is not
// handed on nor counted.
TEST_F(CallsFolderTest, OverTheLimitTheNewestAreTaken)
{
    // Newest first: 2025, 2001, 1999, 1996 as the start name of a call cut off, and 1930.
    const char *stamped[] = {"Caller» 250101090000 µ1.wav", "Caller» 010101090000 µ1.wav",
                             "Caller» 991231235959 µ1.wav", "NEW » 960717143005 .wav",
                             "Caller» 300101090000 µ1.wav"};
    for (const char *name : stamped)
        ASSERT_TRUE(make(name));
    // The first has no stamp at all, the second one of ten digits instead of twelve. Both rank
    // below every stamped name, even the one of 1930.
    for (const char *name : {"jingle.wav", "Caller» 2501010900 µ1.wav"})
        ASSERT_TRUE(make(name));
    // Its stamp would make it the newest of all, so it would push out a real call if it were
    // ranked. With the text file left out too, seven names count.
    ASSERT_TRUE(make(QByteArray("bad\xfe» 260101090000 µ1.wav")));
    ASSERT_TRUE(make("ignored.txt"));
    struct Case
    {
        int limit;
        int newest; // how many of the stamped ones, newest first
        int leftOut;
    };
    // Seven names count, so limits of 7 and above leave none out, 5 leaves out 2, 2 leaves out 5
    // and 0 leaves out all 7. At limit 2 the stamps starting 25 and 01 must win; comparing the
    // digits as text would pick 99 and 96 instead.
    for (const Case &c : {Case{100, 5, 0}, Case{8, 5, 0}, Case{7, 5, 0}, Case{5, 5, 2},
                          Case{2, 2, 5}, Case{0, 0, 7}}) {
        SCOPED_TRACE(c.limit);
        QStringList names;
        const int leftOut = listCallFiles(
            folder, [&](QStringView name) { names << name.toString(); }, c.limit);
        EXPECT_EQ(leftOut, c.leftOut);
        // With nothing left out the listing also holds the two names without a proper stamp, which
        // the expected list below is not built from, so only the count is checked.
        if (c.leftOut == 0)
            continue;
        QStringList expected;
        for (int i = 0; i < c.newest; ++i)
            expected << QString::fromUtf8(stamped[i]);
        expected.sort();
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(sorted, expected);
        // In the file system's order, as the whole listing gives them.
        QStringList all = ::listed(folder);
        // Cutting the full listing down to the chosen names keeps its order. Comparing it with the
        // unsorted names shows that the choice by stamp did not reorder them.
        all.removeIf([&](const QString &name) { return !names.contains(name); });
        EXPECT_EQ(names, all);
    }
}

TEST_F(CallsFolderTest, AFolderThatIsNotThereListsNothing)
{
    EXPECT_TRUE(::listed(root.filePath(QStringLiteral("missing"))).isEmpty());
}

// Both ways of renaming, the no-replace rename and the link and unlink it falls back on.
using Rename = std::function<bool(const QString &, const QString &, const QString &)>;
// The function to call is itself the template argument, which gives each way of renaming a
// three-argument form that fits Rename. The fourth argument is fixed at NoWait; the race test at
// the end passes DefaultWaitLimit instead.
template <auto way> bool noWait(const QString &folder, const QString &from, const QString &to)
{
    return way(folder, from, to, RenameLock::NoWait);
}

// Every TEST_P of this fixture runs once for each way of renaming, each time over a fresh folder,
// so all ways are held to the same results and the same errno values.
class CallRenameTest : public CallsFolderTest, public ::testing::WithParamInterface<Rename>
{
};

TEST_P(CallRenameTest, RenamesInsideTheFolder)
{
    ASSERT_TRUE(make("NEW » 960717143005 µ45230.wav"));
    EXPECT_TRUE(GetParam()(folder, QStringLiteral("NEW » 960717143005 µ45230.wav"),
                           QStringLiteral("Caller One» 960717143005 µ45230.wav")));
    // The exact list shows that the old name is gone, which matters for the way that links first
    // and unlinks after, and that no helper file stays in the folder.
    EXPECT_EQ(names(), QStringList{QStringLiteral("Caller One» 960717143005 µ45230.wav")});
    EXPECT_EQ(content(QStringLiteral("Caller One» 960717143005 µ45230.wav")), "call");
}

TEST_P(CallRenameTest, NeverReplacesAnotherCall)
{
    ASSERT_TRUE(make("NEW » 960717143005 µ45230.wav", "first"));
    ASSERT_TRUE(make("Caller One» 960717143005 µ45230.wav", "second"));
    // Cleared first, so that the value checked below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_FALSE(GetParam()(folder, QStringLiteral("NEW » 960717143005 µ45230.wav"),
                            QStringLiteral("Caller One» 960717143005 µ45230.wav")));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(content(QStringLiteral("NEW » 960717143005 µ45230.wav")), "first");
    EXPECT_EQ(content(QStringLiteral("Caller One» 960717143005 µ45230.wav")), "second");
}

TEST_P(CallRenameTest, RefusesNamesThatAreNoPlainFileNames)
{
    ASSERT_TRUE(make("NEW » 960717143005 µ45230.wav"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    const QString old = QStringLiteral("NEW » 960717143005 µ45230.wav");
    struct Case
    {
        QString from;
        QString to;
        int error;
    };
    // The zero character sits inside the name. Passed on as a C string, the name would end there
    // and the file would become plain "a".
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("» 960717143005 µ1.wav");
    // "../outside.wav" does not exist in this test, yet EINVAL is expected and not ENOENT: the
    // form of a name is judged before the file is looked for. The name with 240 letters comes to
    // 240 + 27 = 267 bytes, over the limit of 255. The last case has two good names and fails only
    // because the source is missing.
    for (const Case &c : {
             Case{old, QStringLiteral("../Out» 960717143005 µ45230.wav"), EINVAL},
             Case{old, QStringLiteral("sub/In» 960717143005 µ45230.wav"), EINVAL},
             Case{old, QStringLiteral("/tmp/Away» 960717143005 µ45230.wav"), EINVAL},
             Case{old, nul, EINVAL},
             Case{old, QStringLiteral(".."), EINVAL},
             Case{old, QString(), EINVAL},
             Case{QStringLiteral("../outside.wav"), QStringLiteral("inside.wav"), EINVAL},
             Case{old, QString(240, u'x') + QStringLiteral("» 960717143005 µ45230.wav"),
                  ENAMETOOLONG},
             // 128 characters of two bytes each: short as text, too long as a file name.
             Case{old, QString(128, QChar(0x00B5)) + QStringLiteral(".wav"), ENAMETOOLONG},
             Case{QStringLiteral("gone.wav"), QStringLiteral("new.wav"), ENOENT},
         }) {
        errno = 0;
        EXPECT_FALSE(GetParam()(folder, c.from, c.to)) << c.to.toStdString();
        EXPECT_EQ(errno, c.error) << c.to.toStdString();
    }
    // Checked once after all cases: no refused rename may have moved the call, put anything into
    // sub or made a file beside the folder.
    EXPECT_EQ(names(), (QStringList{old, QStringLiteral("sub")}));
    EXPECT_TRUE(QDir(folder + QStringLiteral("/sub")).isEmpty());
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("Out» 960717143005 µ45230.wav"))));
}

TEST_P(CallRenameTest, RenamesALinkNotWhatItPointsTo)
{
    QFile outside(root.filePath(QStringLiteral("outside.wav")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), folder + QStringLiteral("/Link.wav")));
    // The target must stay where it is and the new name must still be a link. If the rename had
    // acted on the target, Moved.wav would be a regular file and symLinkTarget() would give an
    // empty string.
    EXPECT_TRUE(GetParam()(folder, QStringLiteral("Link.wav"), QStringLiteral("Moved.wav")));
    EXPECT_TRUE(outside.exists());
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/Moved.wav")).symLinkTarget(), outside.fileName());
}

// The index is the position in the Values list below, so the names here must keep the same order
// and number as the entries there.
const char *renameWayName(std::size_t index)
{
    static const char *const names[] = {"NoReplace", "LinkAndUnlink", "UnderLock"};
    return names[index];
}

INSTANTIATE_TEST_SUITE_P(Ways, CallRenameTest,
                         ::testing::Values(Rename(noWait<renameCallFile>),
                                           Rename(noWait<renameCallFileByLink>),
                                           Rename(noWait<renameCallFileUnderLock>)),
                         [](const auto &info) { return std::string(renameWayName(info.index)); });

// A call file that a recorder holds, in this program or another over the same folder, is in
// use: neither way of renaming moves it and it is not deleted; once let go, it is.
class HeldCallTest : public CallsFolderTest, public ::testing::WithParamInterface<HeldCallFile::By>
{
};

TEST_P(HeldCallTest, IsNeitherRenamedNorDeletedUntilLetGo)
{
    const QString start = QStringLiteral("NEW » 961231235959 .wav");
    const QString renamed = QStringLiteral("Caller» 961231235959 .wav");
    ASSERT_TRUE(make(start.toUtf8(), "audio"));
    // The holder is made after the file, since it takes hold of a path, and the test stops if the
    // hold was not gained: without it the refusals below would prove nothing.
    HeldCallFile holder(folder + u'/' + start, GetParam());
    ASSERT_TRUE(holder.held());
    // All ways are tried against the same held file. Each must leave it under its start name, or
    // the next one would fail for want of a source and not with EBUSY.
    for (const Rename &rename :
         {Rename(noWait<renameCallFile>), Rename(noWait<renameCallFileByLink>),
          Rename(noWait<renameCallFileUnderLock>)}) {
        errno = 0;
        EXPECT_FALSE(rename(folder, start, renamed));
        EXPECT_EQ(errno, EBUSY);
    }
    errno = 0;
    EXPECT_FALSE(removeCallFile(folder, start));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(names(), QStringList{start});
    EXPECT_EQ(content(start), "audio");

    // The same rename and deletion now succeed, which shows that the hold alone was the reason for
    // the refusals.
    holder.letGo();
    EXPECT_TRUE(renameCallFile(folder, start, renamed));
    EXPECT_EQ(content(renamed), "audio");
    EXPECT_TRUE(removeCallFile(folder, renamed));
    EXPECT_TRUE(names().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldCallTest,
                         ::testing::Values(HeldCallFile::By::OpenFileDescription,
                                           HeldCallFile::By::OtherProcess),
                         [](const auto &info) { return std::string(heldByName(info.param)); });

TEST_F(CallsFolderTest, RemovesOnlyFilesOfTheFolder)
{
    ASSERT_TRUE(make("Caller One» 960717143005 µ45230.wav"));
    QFile outside(root.filePath(QStringLiteral("outside.wav")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), folder + QStringLiteral("/Link.wav")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Folder.wav")));

    EXPECT_TRUE(removeCallFile(folder, QStringLiteral("Caller One» 960717143005 µ45230.wav")));
    // Deleting the link removes only the link; the file it points to is checked right after.
    EXPECT_TRUE(removeCallFile(folder, QStringLiteral("Link.wav")));
    EXPECT_TRUE(outside.exists());
    // outside.wav really exists here, so a name that reached past the folder would delete it and
    // the check after the loop would notice. Folder.wav has a fitting name but is a directory, and
    // must stay.
    for (const QString &name : {QStringLiteral("../outside.wav"), QStringLiteral("Folder.wav"),
                                QStringLiteral("gone.wav"), QStringLiteral(".."), QString()}) {
        EXPECT_FALSE(removeCallFile(folder, name)) << name.toStdString();
    }
    EXPECT_TRUE(outside.exists());
    EXPECT_EQ(names(), QStringList{QStringLiteral("Folder.wav")});
}

// Studios whose mounts differ, one keeping links and one not, rename two calls onto one free
// name at once: each round exactly one of them gets it, and neither call is lost.
TEST_F(CallsFolderTest, ARenameByLinkAndOneWithoutNeverBothTakeAName)
{
    const QString free = QStringLiteral("Caller» 960717143005 µ45230.wav");
    // A clash shows only when the two threads meet at the wrong moment, so one round would prove
    // little.
    constexpr int Rounds = 200;
    int lost = 0;
    for (int round = 0; round < Rounds; ++round) {
        const QString linked = QStringLiteral("NEW » 960717143005 µ45230.wav");
        const QString plain = QStringLiteral("Other» 960717143005 µ45230.wav");
        // The two calls differ in content, so what is found under the free name tells whose rename
        // won.
        ASSERT_TRUE(make(linked.toUtf8(), "linked"));
        ASSERT_TRUE(make(plain.toUtf8(), "plain"));
        // Both threads wait at the latch until the other has arrived, so that the renames start as
        // close together as possible.
        std::latch start(2);
        bool byLink = false;
        bool underLock = false;
        std::thread other([&] {
            start.arrive_and_wait();
            byLink = renameCallFileByLink(folder, linked, free, RenameLock::DefaultWaitLimit);
        });
        start.arrive_and_wait();
        underLock = renameCallFileUnderLock(folder, plain, free, RenameLock::DefaultWaitLimit);
        // byLink is written by the other thread without a lock, so it may be read only after the
        // join.
        other.join();
        // Two successes would mean that one call replaced the other, two failures that the free
        // name went to nobody.
        EXPECT_NE(byLink, underLock) << "round " << round;
        const QStringList left = names();
        // Two files must remain, the winner under the free name and the loser under its old one.
        // One file means a lost call, three a source name left behind after its rename.
        if (left.size() != 2)
            ++lost;
        EXPECT_EQ(content(free), byLink ? "linked" : "plain") << "round " << round;
        // The folder is emptied for the next round, since make() fails on a name that is still
        // there.
        for (const QString &name : left)
            ASSERT_TRUE(QFile::remove(folder + u'/' + name));
    }
    EXPECT_EQ(lost, 0) << "of " << Rounds << " rounds";
}

} // namespace
