// The first call list, read ahead of the main window while the splash shows: the same list a
// load then gives, the folder followed from the moment it was listed.
#include "app/calllog/call_library.h"
#include "app/calllog/call_listing.h"
#include "app/calllog/call_log.h"
#include "app/mainwindow/main_window.h"
#include "app/settings/calls_folder_setting.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The ASSERT returns from this helper only, so a caller goes on after a failure, though the test
// is marked as failed. Without bytes the file is made empty.
void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// RIFF files store their numbers with the lowest byte first, whatever the machine. The buffer may
// start uninitialized because all four bytes are overwritten.
QByteArray word32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

// A call the recorder was writing when it was cut off: 16-bit mono whose sizes say no audio,
// with 1000 bytes of it behind the header.
QByteArray cutOffCall()
{
    // QByteArrayLiteral keeps the zero bytes within the literals, where a conversion from a C
    // string would stop at the first. The byte rate follows from the format: 44100 samples of 2
    // bytes are 88200.
    QByteArray format = QByteArrayLiteral("\x01\x00\x01\x00") + word32(44100) + word32(88200) +
                        QByteArrayLiteral("\x02\x00\x10\x00");
    // The header takes 12 + 24 + 8 = 44 bytes. The first size leaves out its own 8 bytes, giving
    // 36, as for a file with no audio; with the 1000 bytes that follow it would be 1036.
    return "RIFF" + word32(36) + "WAVE" + "fmt " + word32(16) + format + "data" + word32(0) +
           QByteArray(1000, '\x11');
}

// What a library shows after a load, and what it told of it.
struct Shown
{
    QStringList names;
    QList<qint32> lengths;
    QList<qint32> selectionEnds;
    qint16 sortKey = 0;
    QList<qint16> sortsTold;
    QStringList unfinished;
    QList<int> leftOutTold;
    int currentRow = 0;
    // The defaulted comparison takes in every field, so a field added here is compared without
    // further work.
    bool operator==(const Shown &) const = default;
};

// GoogleTest finds this by argument lookup and prints it when a comparison fails. The lengths and
// selection ends are not printed, and of the signals only how many came, so two unequal values can
// print alike.
void PrintTo(const Shown &s, std::ostream *os)
{
    *os << "names " << s.names.join(u'|').toStdString() << ", key " << s.sortKey << ", "
        << s.sortsTold.size() << " sorts told, unfinished " << s.unfinished.join(u'|').toStdString()
        << ", left out told " << s.leftOutTold.size() << ", row " << s.currentRow;
}

// Loads a library of the folder, the first list read ahead or not, and what it shows.
Shown shownAfter(const QString &folder, int limit, bool readAhead)
{
    CallLibrary library(CallLibraryPlace{folder, limit, nullptr});
    Shown shown;
    // Both signals are connected before the list is loaded or adopted, so that what the library
    // tells while doing so is recorded.
    QObject::connect(&library, &CallLibrary::sorted, [&](qint16 key) { shown.sortsTold << key; });
    QObject::connect(&library, &CallLibrary::leftOut, [&](int n) { shown.leftOutTold << n; });
    if (readAhead) {
        // The list is taken at once, without waiting for isDone(). That the listing is done when
        // takeList() returns is checked in ThatCannotBeReadIsEmptyAndDone.
        CallListing listing(folder, limit);
        library.adopt(listing.takeList());
    } else {
        library.reload();
    }
    for (const CallEntry &e : library.calls()) {
        shown.names << e.CallFileName;
        shown.lengths << e.LengthMs;
        shown.selectionEnds << e.SelectionEnd;
    }
    shown.sortKey = library.sortKey();
    shown.unfinished = library.unfinished();
    shown.currentRow = library.currentRow();
    return shown;
}

struct FolderCase
{
    // Serves as the printed form of the case and, with its blanks replaced, as part of the test's
    // name.
    const char *what;
    QStringList names;
    int limit;
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.what;
}

class FirstListTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(FirstListTest, IsTheListALoadGives)
{
    const FolderCase &c = GetParam();
    QTemporaryDir dir;
    for (const QString &name : c.names)
        writeFile(dir.filePath(name));
    const Shown loaded = shownAfter(dir.path(), c.limit, false);
    EXPECT_EQ(shownAfter(dir.path(), c.limit, true), loaded);
    // The comparison above would also hold if both ways listed nothing, so the number is checked
    // as well. Three of the four names in SomeCalls are calls: a limit of 2 gives 2, the full
    // limit gives 3, an empty folder 0.
    EXPECT_EQ(loaded.names.size(), c.names.isEmpty() ? 0 : std::min(3, c.limit));
}

const QStringList SomeCalls{
    QStringLiteral("charlie» 960717143005 µ3000.wav"),
    QStringLiteral("Alpha» 991231235959 µ45230.wav"),
    QStringLiteral("bravo» 000101000000.wav"), // still under its start name
    QStringLiteral("short.wav"),               // no call name: not listed
};

INSTANTIATE_TEST_SUITE_P(
    Folders, FirstListTest,
    ::testing::Values(FolderCase{"calls of every kind", SomeCalls, MaxListedNames},
                      FolderCase{"more calls than the list holds", SomeCalls, 2},
                      FolderCase{"no calls", {}, MaxListedNames}),
    [](const auto &info) {
        // Test names may not contain blanks, so "no calls" becomes "no_calls".
        std::string name = info.param.what;
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

TEST(FirstListOfAFolder, ThatCannotBeReadIsEmptyAndDone)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("Calls"));
    // A plain file takes the folder's place, so the path exists but cannot be listed.
    writeFile(notAFolder);
    CallListing listing(notAFolder);
    const ListedCalls listed = listing.takeList();
    EXPECT_TRUE(listing.isDone());
    EXPECT_TRUE(listed.calls.empty());
    // An empty optional, not some default key: with no calls read, no sort order was found.
    EXPECT_FALSE(listed.sortKey.has_value());
    EXPECT_EQ(listed.leftOut, 0);
    EXPECT_EQ(shownAfter(notAFolder, MaxListedNames, true),
              shownAfter(notAFolder, MaxListedNames, false));
}

// The main window shown with a first list read ahead of it.
class FirstListWindowTest : public ::testing::TestWithParam<bool>
{
protected:
    // The simulated devices and the temporary settings folder must be in place before a test
    // builds its MainWindow. The settings folder is also set before chosenCallsFolder() is asked,
    // and the window is then expected to list the folder that it gave.
    void SetUp() override
    {
        wavein::setActiveDriver(&wave);
        player::setActiveBackend(&output);
        settings_store::setFolder(config.path());
        calls = chosenCallsFolder(folder.path()).path;
        ASSERT_TRUE(QDir().mkpath(calls));
    }
    // The devices are members of this fixture, so the global pointers to them are cleared before
    // they are destroyed. The windows are local to the test bodies and are gone by then.
    void TearDown() override
    {
        settings_store::setFolder(QString());
        player::setActiveBackend(nullptr);
        wavein::setActiveDriver(nullptr);
    }
    QString call(const QString &name) const { return calls + u'/' + name; }
    static QStringList listed(MainWindow &w)
    {
        QStringList names;
        for (const CallEntry &e : w.callLog()->library().calls())
            names << e.CallFileName;
        return names;
    }
    // Events handled until the window lists these names, or for ten seconds.
    static bool cameToList(MainWindow &w, const QStringList &names)
    {
        const QDeadlineTimer deadline(10000);
        // The names are compared in order, not as a set. Each pass handles events for at most 20
        // ms, so the deadline is looked at often even when events keep coming.
        while (listed(w) != names && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return listed(w) == names;
    }

    wavein::SimulatedDriver wave;
    player::SimulatedBackend output;
    ProgramFolder folder;
    QTemporaryDir config;
    QString calls;
};

const QString Alpha = QStringLiteral("Alpha» 991231235959 µ45230.wav");
const QString Bravo = QStringLiteral("Bravo» 000101000000 µ0.wav");
const QString Charlie = QStringLiteral("Charlie» 960717143005 µ3000.wav");

// A call added and one removed after the listing read the folder, before the window showed the
// list: heard while the listing kept the watcher (the splash still up), or after the window took
// it over.
TEST_P(FirstListWindowTest, FollowsWhatChangedAfterTheListing)
{
    writeFile(call(Alpha));
    writeFile(call(Bravo));
    auto listing = std::make_unique<CallListing>(calls);
    // Waits without handling events. The changes below are made only once the folder has been
    // read, so the list itself cannot contain them.
    while (!listing->isDone())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(QFile::remove(call(Bravo)));
    writeFile(call(Charlie));
    // With true, events are handled until the listing has heard of a change. With false, none are
    // handled in this thread before the window exists, so the change is left for the window to
    // hear.
    const bool heardBeforeTheWindow = GetParam();
    if (heardBeforeTheWindow) {
        const QDeadlineTimer deadline(10000);
        while (!listing->heardChange() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(listing->heardChange());
    }
    MainWindow w(folder.path(), std::move(listing));
    // The list read ahead holds Alpha and Bravo. Only a window that follows up the changes comes
    // to Alpha and Charlie.
    EXPECT_TRUE(cameToList(w, {Alpha, Charlie})) << listed(w).join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Heard, FirstListWindowTest, ::testing::Bool(), [](const auto &info) {
    return info.param ? std::string("beforeTheWindow") : std::string("byTheWindow");
});

// Uses the parameterized fixture through TEST_F, so it runs once and must not call GetParam().
TEST_F(FirstListWindowTest, CutOffCallsOfTheListingAreRepaired)
{
    const QString cutOff = QStringLiteral("Delta» 970101120000.wav");
    writeFile(call(cutOff), cutOffCall());
    writeFile(call(Alpha));
    MainWindow w(folder.path(), std::make_unique<CallListing>(calls));
    // Checked without handling events first: the window shows the listing's calls as soon as it is
    // built.
    EXPECT_EQ(listed(w), (QStringList{Alpha, cutOff}));
    EXPECT_EQ(w.callLog()->library().sortKey(), 0);
    QFile file(call(cutOff));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(44);
    // In the 44-byte header the audio size stands at offset 40 and the RIFF size at offset 4.
    // Written as 0 and 36, they must now be 1000 and 36 + 1000 = 1036, so the repair is in the
    // file and not only in the list.
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 40), 1000u);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 4), 1036u);
}

TEST_F(FirstListWindowTest, AListingOfAnotherFolderIsPassedOver)
{
    writeFile(call(Alpha));
    QTemporaryDir other;
    writeFile(other.filePath(Bravo));
    // The listing found Bravo in a folder that is not the window's. Had it been adopted unchecked,
    // Bravo would show in place of Alpha.
    MainWindow w(folder.path(), std::make_unique<CallListing>(other.path()));
    EXPECT_EQ(listed(w), QStringList{Alpha});
}

} // namespace
