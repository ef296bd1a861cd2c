// A calls folder that goes away, or stops taking changes, under a call being recorded: the
// operator is told at once while the call records, and at Stop where the call was kept; no
// second of it is lost.
#include "app/transport/input_watch.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/transport/transport_fixture.h"

#include <QTableView>
#include <QTest>

#include <sys/mount.h>

namespace {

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

TEST_F(FolderAway, AFolderRemovedUnderTheCallIsToldAndTheCallIsSavedBesideTheSettings)
{
    start();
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

    const sf_count_t recorded = sf_count_t(816) * 40;
    click(TransportCommand::Stop);
    const QString saved =
        config.filePath(QStringLiteral("Ondavox/Spool/") + QString::fromUtf8(StartName));
    EXPECT_TRUE(told().contains(QStringLiteral("was gone when the call ended")))
        << told().toStdString();
    EXPECT_TRUE(told().contains(saved)) << "the operator is told where the call is";
    EXPECT_GE(framesOf(saved), recorded) << "every buffer the recorder wrote is kept";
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
