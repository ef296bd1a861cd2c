// A calls folder that goes away, or stops taking changes, under a call being recorded: the
// operator is told at once while the call records, and at Stop where the call was kept; no
// second of it is lost.
#include "app/calllog/call_publisher.h"
#include "app/transport/input_watch.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QTableView>
#include <QTest>

#include <sys/mount.h>

namespace {

using namespace std::chrono_literals;

class FolderAway : public TransportTest
{
protected:
    // Ticks with input until the caption reads `text`; the folder is asked off the GUI
    // thread, so its answer comes in through the event loop.
    bool tickUntilCaption(const QString &text)
    {
        for (int i = 0; i < 100 && caption() != text; ++i) {
            tickWithInput();
            QTest::qWait(20);
        }
        return caption() == text;
    }
    QString told() const
    {
        QStringList texts;
        for (const CallLogMessage &m : shown)
            texts << m.text;
        return texts.join(u'\n');
    }
};

TEST_F(FolderAway, AFolderRemovedUnderTheCallIsToldAndTheCallIsKeptUntilItIsBack)
{
    start();
    w().callPublisher()->setRetryInterval(100ms);
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    ASSERT_EQ(caption(), QStringLiteral("Record Time"));

    ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    EXPECT_TRUE(tickUntilCaption(QStringLiteral("NO FOLDER")));
    EXPECT_EQ(ground(), InputWatch::AmberGround);
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    EXPECT_TRUE(recording()) << "the call goes on";

    click(TransportCommand::Stop);
    const CallSpool &spool = w().callPublisher()->spool();
    EXPECT_TRUE(told().contains(QStringLiteral("was gone when the call ended")))
        << told().toStdString();
    EXPECT_TRUE(told().contains(QDir::toNativeSeparators(spool.folder())))
        << "the operator is told where the call is";
    const QList<WaitingCall> waiting = w().callPublisher()->waitingCalls();
    ASSERT_EQ(waiting.size(), 1);
    const QString name = waiting[0].name;
    EXPECT_TRUE(name.startsWith(QStringLiteral("NEW » 961231235959 µ"))) << name.toStdString();
    const sf_count_t recorded = framesOf(spool.filePath(name));
    EXPECT_GE(recorded, sf_count_t(816) * 39) << "every buffer the recorder wrote is kept";
    ASSERT_EQ(w().G1()->view()->model()->rowCount(), 1) << "listed while it waits";
    EXPECT_TRUE(w().G1()->view()->model()->index(0, 1).data().toString().contains(
        QStringLiteral("waiting for the calls folder")));

    // The folder back, the call goes to it by itself, whole.
    ASSERT_TRUE(QDir().mkpath(callsFolder()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return callFiles() == QStringList{name}; }, 5000))
        << callFiles().join(u' ').toStdString();
    EXPECT_EQ(framesOf(pathOf(name)), recorded);
    EXPECT_FALSE(QFile::exists(spool.filePath(name)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w().G1()->view()->model()->rowCount() == 1 &&
                   !w().G1()->view()->model()->index(0, 1).data().toString().contains(
                       QStringLiteral("waiting"));
        },
        5000));
}

// A folder that turns read-only under the call (a share remounted, a mount gone read-only):
// the call stays whole under its start name, and the operator is told it has no length.
TEST_F(FolderAway, AFinalNameRefusedIsToldAndTheCallKeptUnderItsStartName)
{
    start();
    click(TransportCommand::Record);
    ASSERT_TRUE(recording());
    for (int i = 0; i < 20; ++i)
        tickWithInput();
    // The recorder's file stays writable through the mount it was opened on; the folder's
    // names are reached through a read-only one laid over it.
    const QByteArray path = QFile::encodeName(callsFolder());
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount: " << std::strerror(errno);
    const bool readOnly =
        ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const int why = errno;
    if (readOnly) {
        EXPECT_TRUE(tickUntilCaption(QStringLiteral("NO FOLDER")))
            << "a folder that takes no changes is told too";
        click(TransportCommand::Stop);
    }
    ::umount2(path.constData(), MNT_DETACH);
    ASSERT_TRUE(readOnly) << std::strerror(why);

    EXPECT_TRUE(told().contains(QStringLiteral("could not be given its length")))
        << told().toStdString();
    EXPECT_TRUE(told().contains(QStringLiteral("Read-only file system")));
    EXPECT_EQ(callFiles(), QStringList{QString::fromUtf8(StartName)});
    EXPECT_GE(framesOf(pathOf(QString::fromUtf8(StartName))), sf_count_t(816) * 20);
}

// A start with nothing to make its call file in says why, and starts no recorder.
TEST_F(FolderAway, ARecordWithoutAFolderSaysWhyBeforeTheRecorderStarts)
{
    start();
    ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    click(TransportCommand::Record);
    EXPECT_FALSE(recording());
    EXPECT_TRUE(told().contains(QStringLiteral("does not exist"))) << told().toStdString();
}

// Without a recording too: a list read from a folder that no longer answers is not current,
// and the window says so until the folder is back, when the list is read again.
TEST_F(FolderAway, TheTitleSaysTheListIsNotCurrentWhileTheFolderDoesNotAnswer)
{
    addLongCall();
    start();
    ASSERT_EQ(w().windowTitle(), QStringLiteral("Ondavox"));
    ASSERT_TRUE(QDir(callsFolder()).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w().windowTitle().contains(QStringLiteral("not current")); }, 5000));
    ASSERT_TRUE(QDir().mkpath(callsFolder()));
    addCall(QStringLiteral("Back» 960717143005 µ1000.wav"), 1000);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w().windowTitle() == QStringLiteral("Ondavox"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w().G1()->view()->model()->rowCount() == 1; }, 5000))
        << "the list is read again";
}

} // namespace
