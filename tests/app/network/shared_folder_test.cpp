// Two studios over one calls folder on a real network file system: a folder served over SFTP
// (Debian's sshd on 127.0.0.1, mounted with sshfs) or SMB (Debian's Samba on 127.0.0.1,
// mounted with smbnetfs), mounted once for each of two programs, each with its own program
// folder, settings and runtime folder, and the [Folders] Calls entry naming its mount. What one
// does the other sees within two seconds; a call being recorded, renamed away or deleted
// elsewhere is never written over. The mounts have no links (sshfs's disable_hardlink; SMB has
// none), as many SFTP, SMB and NFS servers have none, so every rename goes through the
// folder's rename lock.
#include "tests/app/network/call_contents.h"
#include "tests/app/network/studios_on_a_share.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

class SharedFolder : public OnAShare
{
protected:
    Studio &studio(const char *mount)
    {
        return StudiosOnAShare::studio(QString::fromLatin1(mount));
    }
    QStringList servedCalls() const { return servedFiles(); }
};

// The 44-byte layout, as the recorder writes it, read back from the server's own disk.
void expectPlainWave(const QString &path)
{
    const CallContents call = readCall(path);
    EXPECT_FALSE(call.fault) << path.toStdString() << " " << call.fault->toStdString();
    EXPECT_GT(call.frames, 0);
}

TEST_P(SharedFolder, WhatOneStudioDoesTheOtherSeesAndNeverWritesOver)
{
    Studio &a = studio("one");
    Studio &b = studio("two");
    EXPECT_EQ(a.ask(QStringLiteral("list")), QStringList());
    EXPECT_EQ(b.ask(QStringLiteral("list")), QStringList());

    // Recorded in one studio: the other sees it as recording, and cannot touch it.
    EXPECT_EQ(a.ask(QStringLiteral("record")), QStringList());
    const QString recording =
        b.rowWhere([](const QString &row) { return row.startsWith("NEW"); }, SeenWithin);
    ASSERT_FALSE(recording.isEmpty())
        << "the new call is seen within 2 s; on the server: "
        << servedFiles().join(u' ').toStdString()
        << "; listed there: " << b.ask(QStringLiteral("list")).join(u' ').toStdString()
        << "; listed here: " << a.ask(QStringLiteral("list")).join(u' ').toStdString();
    EXPECT_TRUE(recording.endsWith(QStringLiteral("\tREC  "))) << recording.toStdString();
    const QString startName = recording.section(u'\t', 0, 0);
    {
        const QStringList said = b.ask(QStringLiteral("rename ") + startName + u'\t' + "Mine");
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QStringLiteral("being recorded"))) << said[0].toStdString();
    }
    b.ask(QStringLiteral("delete ") + startName);
    const QStringList refusal = b.ask(QStringLiteral("asked"));
    ASSERT_EQ(refusal.size(), 1);
    EXPECT_TRUE(refusal[0].contains(QStringLiteral("being recorded"))) << refusal[0].toStdString();
    EXPECT_TRUE(QFile::exists(served() + u'/' + startName));

    // Stopped: the final name reaches the other studio, with its length.
    QThread::msleep(1500);
    EXPECT_EQ(a.ask(QStringLiteral("stop")), QStringList());
    const QString finished =
        b.rowWhere([](const QString &row) { return row.contains(QChar(0x00B5)); }, SeenWithin);
    ASSERT_FALSE(finished.isEmpty()) << "the stopped call is seen within 2 s";
    EXPECT_FALSE(finished.endsWith(QStringLiteral("REC  ")));
    const QString finalName = finished.section(u'\t', 0, 0);
    expectPlainWave(served() + u'/' + finalName);

    // Renamed in the other studio: seen here.
    const QStringList renamed = b.ask(QStringLiteral("rename ") + finalName + u'\t' + "Caller");
    ASSERT_EQ(renamed.size(), 1);
    const QString callerName = renamed[0];
    ASSERT_TRUE(callerName.startsWith(QStringLiteral("Caller»"))) << callerName.toStdString();
    EXPECT_FALSE(a.rowWhere([&](const QString &row) { return row.startsWith(callerName + u'\t'); },
                            SeenWithin)
                     .isEmpty())
        << "the rename is seen within 2 s";

    // Deleted elsewhere while it plays here: the playback stops and the operator is told.
    a.ask(QStringLiteral("play ") + callerName);
    EXPECT_EQ(a.ask(QStringLiteral("mode")), QStringList{QStringLiteral("526")});
    a.ask(QStringLiteral("asked"));
    b.ask(QStringLiteral("delete ") + callerName);
    if (serverKind() == FileServerKind::Smb) {
        // Samba keeps a file one client has open from being deleted by another: the studio
        // that asked is told, and the call plays on where it is open.
        const QString refused = b.ask(QStringLiteral("asked")).join(u' ');
        EXPECT_TRUE(refused.contains(QStringLiteral("could not be deleted")))
            << refused.toStdString();
        EXPECT_TRUE(QFile::exists(served() + u'/' + callerName));
        EXPECT_EQ(a.ask(QStringLiteral("mode")), QStringList{QStringLiteral("526")});
        return;
    }
    EXPECT_FALSE(QFile::exists(served() + u'/' + callerName));
    // Deleted into the trash of the day, from which it can be restored.
    expectPlainWave(served() + QStringLiteral("/Trash/") +
                    QDate::currentDate().toString(Qt::ISODate) + u'/' + callerName);
    const QStringList told = a.toldWithin(SeenWithin);
    ASSERT_EQ(told.size(), 1) << "told within 2 s, once";
    EXPECT_TRUE(told[0].contains(QStringLiteral("was deleted"))) << told[0].toStdString();
    EXPECT_EQ(a.ask(QStringLiteral("list")), QStringList()) << "the call has gone here too";
    EXPECT_EQ(a.ask(QStringLiteral("mode")), QStringList{QStringLiteral("524")});
    // A file still open on a FUSE mount when it is deleted there stays as .fuse_hidden... until
    // it is closed; the calls and the rename lock are gone.
    EXPECT_EQ(servedCalls().filter(QRegularExpression(QStringLiteral("^(?!\\.fuse_hidden)"))),
              QStringList())
        << "no rename lock left behind either";
}

TEST_P(SharedFolder, TwoStudiosRenamingOneCallAtOnceOneWinsAndNothingIsLost)
{
    // A call cut off by a crash, its sizes short of what it holds, from a minute ago.
    const QString cutOff = QStringLiteral("NEW » 961231235959 .wav");
    {
        QByteArray wave(44 + 8000, '\x10');
        const auto put = [&](int at, quint32 v) { qToLittleEndian(v, wave.data() + at); };
        wave.replace(0, 4, "RIFF");
        wave.replace(8, 8, "WAVEfmt ");
        put(16, 16);
        qToLittleEndian<quint16>(1, wave.data() + 20);
        qToLittleEndian<quint16>(1, wave.data() + 22);
        put(24, 8000);
        put(28, 8000);
        qToLittleEndian<quint16>(1, wave.data() + 32);
        qToLittleEndian<quint16>(8, wave.data() + 34);
        wave.replace(36, 4, "data");
        put(40, 4000);
        put(4, 36 + 4000);
        QFile f(served() + u'/' + cutOff);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wave);
        f.close();
        const timespec then{::time(nullptr) - 60, 0};
        const timespec times[2] = {then, then};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times, 0), 0);
    }
    const QString call = QStringLiteral("Call» 960717143005 µ1000.wav");
    QFile::copy(served() + u'/' + cutOff, served() + u'/' + call);
    const QByteArray content = [&] {
        QFile f(served() + u'/' + call);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    Studio &a = studio("one");
    // Repaired at the first start over the mount, as on a disk of its own.
    EXPECT_FALSE(
        a.rowWhere([&](const QString &row) { return row.startsWith(call); }, SeenWithin).isEmpty());
    expectPlainWave(served() + u'/' + cutOff);
    Studio &b = studio("two");
    EXPECT_FALSE(
        b.rowWhere([&](const QString &row) { return row.startsWith(call); }, SeenWithin).isEmpty());

    a.send(QStringLiteral("rename ") + call + u'\t' + "Studio A");
    b.send(QStringLiteral("rename ") + call + u'\t' + "Studio B");
    const QStringList saidA = a.answer();
    const QStringList saidB = b.answer();
    ASSERT_EQ(saidA.size(), 1);
    ASSERT_EQ(saidB.size(), 1);
    const bool aWon = saidA[0] == QStringLiteral("Studio A» 960717143005 µ1000.wav");
    const bool bWon = saidB[0] == QStringLiteral("Studio B» 960717143005 µ1000.wav");
    EXPECT_NE(aWon, bWon) << saidA[0].toStdString() << " / " << saidB[0].toStdString();
    const QString refused = aWon ? saidB[0] : saidA[0];
    // Renamed away by the winner, or the winner holding the folder's rename lock just then.
    EXPECT_TRUE(refused.contains(QStringLiteral("no longer in the calls folder")) ||
                refused.contains(QStringLiteral("Another studio is renaming a call")))
        << refused.toStdString();

    // The rename lock's file, read by its holder just before it was removed, may stay as a
    // FUSE mount's hidden leftover until the mount hears it closed.
    const QStringList left =
        servedCalls().filter(QRegularExpression(QStringLiteral("^(?!\\.fuse_hidden)")));
    EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    const QString winner = aWon ? saidA[0] : saidB[0];
    ASSERT_TRUE(left.contains(winner));
    QFile kept(served() + u'/' + winner);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), content) << "the call whole, under one name";
    EXPECT_FALSE(
        (aWon ? b : a)
            .rowWhere([&](const QString &row) { return row.startsWith(winner); }, SeenWithin)
            .isEmpty())
        << "the loser's list shows the winner's name";
}

// SFTP gives the folder's time in whole seconds (smbnetfs none at all): a change made in the
// second of one already seen leaves the folder's time as it was, and is followed all the same.
TEST_P(SharedFolder, AChangeInTheSameSecondAsOneSeenIsFollowed)
{
    Studio *a = nullptr;
    const auto make = [&](const QString &name) {
        QFile f(served() + u'/' + name);
        return f.open(QIODevice::WriteOnly);
    };
    const auto listed = [&](const QString &name) {
        return !a->rowWhere([&](const QString &row) { return row.startsWith(name + u'\t'); }, 0ms)
                    .isEmpty();
    };
    bool sameSecond = false;
    for (int attempt = 0; attempt < 8 && !sameSecond; ++attempt) {
        // A program of its own for each attempt: its poll keeps its place within the second.
        studios.clear();
        a = &studio("one");
        EXPECT_FALSE(a->ask(QStringLiteral("list")).contains(QStringLiteral("<no answer>")));
        // From the start of a second, so that the first change may be seen within it.
        const time_t start = ::time(nullptr);
        while (::time(nullptr) == start)
            QThread::msleep(5);
        const time_t second = ::time(nullptr);
        const QString first = QStringLiteral("First %1» 960717143005 µ1.wav").arg(attempt);
        ASSERT_TRUE(make(first));
        while (!listed(first) && ::time(nullptr) == second)
            QThread::msleep(20);
        if (::time(nullptr) != second)
            continue; // seen too late to try within the second: once more
        sameSecond = true;
        const QString next = QStringLiteral("Next %1» 960717143005 µ1.wav").arg(attempt);
        ASSERT_TRUE(make(next));
        EXPECT_FALSE(a->rowWhere([&](const QString &row) { return row.startsWith(next + u'\t'); },
                                 SeenWithin)
                         .isEmpty())
            << "the change in the same second is seen within 2 s";
    }
    if (!sameSecond)
        GTEST_SKIP() << "the first change was never seen within its own second";
}

// SFTP gives the folder's time in whole seconds (smbnetfs none at all): changes that follow
// each other within one second are all seen, the last one too.
TEST_P(SharedFolder, ChangesInQuickSuccessionAreAllFollowed)
{
    Studio &a = studio("one");
    EXPECT_EQ(a.ask(QStringLiteral("list")), QStringList());
    QStringList made;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("Quick %1» 960717143005 µ%1.wav").arg(i);
        QFile f(served() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        made << name;
        QThread::msleep(150);
    }
    const auto all = [&] {
        QStringList listed;
        for (const QString &row : a.ask(QStringLiteral("list")))
            listed << row.section(u'\t', 0, 0);
        listed.sort();
        return listed;
    };
    const auto until = std::chrono::steady_clock::now() + SeenWithin;
    QStringList listed = all();
    while (listed != made && std::chrono::steady_clock::now() < until) {
        QThread::msleep(100);
        listed = all();
    }
    EXPECT_EQ(listed, made) << "every call made, the last one too, within 2 s";
}

INSTANTIATE_TEST_SUITE_P(Share, SharedFolder,
                         ::testing::Values(FileServerKind::Sftp, FileServerKind::Smb), kindOfShare);

} // namespace
