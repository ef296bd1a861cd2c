// Two studios over one calls folder on a real network file system: a folder served over SFTP
// by Debian's sshd on 127.0.0.1 (host and user keys made for the run), mounted twice with
// sshfs, once for each of two programs, each with its own program folder, settings and
// runtime folder, and the [Folders] Calls entry naming its mount. What one does the other sees
// within two seconds; a call being recorded, renamed away or deleted elsewhere is never
// written over. The mounts have no links (disable_hardlink), as many SFTP, SMB and NFS servers
// have none, so every rename goes through the folder's rename lock.
// Skipped, with the reason, where FUSE, sshd or sshfs is missing.
#include "app/settings/setting_keys.h"
#include "platform/settings_store/settings_store.h"
#include "tests/support/sound_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr unsigned long FuseMagic = 0x65735546;
// What a studio may take to see another's change.
constexpr auto SeenWithin = 2000ms;

QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin")})
                           : found;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAll().toStdString();
        return false;
    }
    return true;
}

bool isFuseMount(const QString &path)
{
    struct statfs info;
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0 &&
           (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul) == FuseMagic;
}

// One studio: the folder peer over its own mount, with a home of its own.
class Studio
{
public:
    void start(const QString &callsFolder)
    {
        ASSERT_TRUE(program.isValid() && config.isValid() && runtime.isValid());
        QFile::link(QStringLiteral(TAPEVINE_MODULE), program.filePath("libtapevine.so"));
        settings_store::setFolder(config.path());
        ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Folders,
                                                 setting_keys::Calls, callsFolder));
        settings_store::setFolder(QString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(FOLDER_PEER), {program.path()});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    ~Studio()
    {
        if (process.state() != QProcess::NotRunning) {
            process.closeWriteChannel();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    void send(const QString &command) { process.write(command.toUtf8() + '\n'); }
    QStringList answer()
    {
        QStringList lines;
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(20000))
                    return lines << QStringLiteral("<no answer>");
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            if (line == QLatin1String("."))
                return lines;
            lines << line;
        }
    }
    QStringList ask(const QString &command)
    {
        send(command);
        return answer();
    }
    // Asks `list` until a row passes, within the bound; that row, or none.
    QString rowWhere(const std::function<bool(const QString &)> &passes,
                     std::chrono::milliseconds limit = SeenWithin)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        do {
            for (const QString &row : ask(QStringLiteral("list")))
                if (passes(row))
                    return row;
            QThread::msleep(100);
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }

    QTemporaryDir program;
    QTemporaryDir config;
    QTemporaryDir runtime;
    QProcess process;
};

class SharedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no FUSE: /dev/fuse cannot be opened";
        for (const char *name : {"sshd", "ssh-keygen", "sshfs", "fusermount"})
            if (tool(QString::fromLatin1(name)).isEmpty())
                GTEST_SKIP() << name
                             << " is not installed (Debian packages openssh-server, sshfs, fuse3)";
        ASSERT_TRUE(base.isValid());
        for (const char *sub : {"served/Calls", "one", "two", "run"})
            ASSERT_TRUE(QDir(base.path()).mkpath(QString::fromLatin1(sub)));
        startServer();
        mount(path("one"));
        mount(path("two"));
    }

    void TearDown() override
    {
        studios.clear();
        for (const QString &point : mounted)
            run(tool(QStringLiteral("fusermount")), {QStringLiteral("-u"), point});
        for (auto &m : mounts)
            m->waitForFinished(5000);
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }

    QString path(const char *sub) const { return base.filePath(QString::fromLatin1(sub)); }
    QString served() const { return path("served/Calls"); }

    void startServer()
    {
        for (const char *key : {"host_key", "user_key"})
            ASSERT_TRUE(run(tool(QStringLiteral("ssh-keygen")),
                            {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                             QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                             path("run/") + QString::fromLatin1(key)}));
        ASSERT_TRUE(QFile::copy(path("run/user_key.pub"), path("run/authorized_keys")));
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
        probe.close();
        QFile config(path("run/sshd_config"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\n"
                           "AuthorizedKeysFile %3\nPidFile %4\nStrictModes no\n"
                           "UsePAM no\nPasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\n"
                           "PermitRootLogin prohibit-password\n"
                           "Subsystem sftp internal-sftp\n")
                .arg(port)
                .arg(path("run/host_key"), path("run/authorized_keys"), path("run/sshd.pid"))
                .toUtf8());
        config.close();
        // sshd wants its privilege separation folder, which a bare system may lack.
        QDir().mkpath(QStringLiteral("/run/sshd"));
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(tool(QStringLiteral("sshd")), {QStringLiteral("-D"), QStringLiteral("-e"),
                                                    QStringLiteral("-f"), path("run/sshd_config")});
        ASSERT_TRUE(server.waitForStarted(10000));
        const auto until = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(500))
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), until)
                << "sshd does not answer: " << server.readAll().toStdString();
            QThread::msleep(50);
        }
    }

    void mount(const QString &point)
    {
        auto sshfs = std::make_unique<QProcess>();
        sshfs->setProcessChannelMode(QProcess::MergedChannels);
        sshfs->start(tool(QStringLiteral("sshfs")),
                     {QStringLiteral("-f"), QStringLiteral("-p"), QString::number(port),
                      QStringLiteral("-o"),
                      QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,"
                                     "UserKnownHostsFile=/dev/null,BatchMode=yes,"
                                     "disable_hardlink,dir_cache=no,attr_timeout=0")
                          .arg(path("run/user_key")),
                      QStringLiteral("%1@127.0.0.1:%2").arg(userName(), path("served")), point});
        ASSERT_TRUE(sshfs->waitForStarted(10000));
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!isFuseMount(point)) {
            ASSERT_LT(std::chrono::steady_clock::now(), until)
                << "sshfs did not mount " << point.toStdString() << ": "
                << sshfs->readAll().toStdString();
            QThread::msleep(50);
        }
        mounted << point;
        mounts.push_back(std::move(sshfs));
    }

    static QString userName()
    {
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        id.waitForFinished(5000);
        return QString::fromLocal8Bit(id.readAll()).trimmed();
    }

    Studio &studio(const char *mount)
    {
        studios.push_back(std::make_unique<Studio>());
        studios.back()->start(path(mount) + QStringLiteral("/Calls"));
        return *studios.back();
    }

    QStringList servedCalls() const { return QDir(served()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir base;
    quint16 port = 0;
    QProcess server;
    std::vector<std::unique_ptr<QProcess>> mounts;
    QStringList mounted;
    std::vector<std::unique_ptr<Studio>> studios;
};

// The 44-byte layout, as the recorder writes it, read back from the server's own disk.
void expectPlainWave(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(44);
    ASSERT_EQ(h.size(), 44);
    EXPECT_TRUE(h.startsWith("RIFF") && h.mid(8, 8) == "WAVEfmt " && h.mid(36, 4) == "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(h.constData() + 4), quint32(f.size() - 8));
    const quint32 data = qFromLittleEndian<quint32>(h.constData() + 40);
    EXPECT_EQ(44 + data + (data & 1), quint64(f.size()));
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_TRUE(file) << sf_strerror(nullptr);
    EXPECT_GT(info.frames, 0);
    sf_close(file);
}

TEST_F(SharedFolder, WhatOneStudioDoesTheOtherSeesAndNeverWritesOver)
{
    Studio &a = studio("one");
    Studio &b = studio("two");
    EXPECT_EQ(a.ask(QStringLiteral("list")), QStringList());
    EXPECT_EQ(b.ask(QStringLiteral("list")), QStringList());

    // Recorded in one studio: the other sees it as recording, and cannot touch it.
    EXPECT_EQ(a.ask(QStringLiteral("record")), QStringList());
    const QString recording = b.rowWhere([](const QString &row) { return row.startsWith("NEW"); });
    ASSERT_FALSE(recording.isEmpty()) << "the new call is seen within 2 s";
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
        b.rowWhere([](const QString &row) { return row.contains(QChar(0x00B5)); });
    ASSERT_FALSE(finished.isEmpty()) << "the stopped call is seen within 2 s";
    EXPECT_FALSE(finished.endsWith(QStringLiteral("REC  ")));
    const QString finalName = finished.section(u'\t', 0, 0);
    expectPlainWave(served() + u'/' + finalName);

    // Renamed in the other studio: seen here.
    const QStringList renamed = b.ask(QStringLiteral("rename ") + finalName + u'\t' + "Caller");
    ASSERT_EQ(renamed.size(), 1);
    const QString callerName = renamed[0];
    ASSERT_TRUE(callerName.startsWith(QStringLiteral("Caller»"))) << callerName.toStdString();
    EXPECT_FALSE(a.rowWhere([&](const QString &row) {
                      return row.startsWith(callerName + u'\t');
                  }).isEmpty())
        << "the rename is seen within 2 s";

    // Deleted elsewhere while it plays here: the playback stops and the operator is told.
    a.ask(QStringLiteral("play ") + callerName);
    EXPECT_EQ(a.ask(QStringLiteral("mode")), QStringList{QStringLiteral("526")});
    a.ask(QStringLiteral("asked"));
    b.ask(QStringLiteral("delete ") + callerName);
    EXPECT_FALSE(QFile::exists(served() + u'/' + callerName));
    QStringList told;
    const auto until = std::chrono::steady_clock::now() + SeenWithin;
    while (told.isEmpty() && std::chrono::steady_clock::now() < until) {
        told = a.ask(QStringLiteral("asked"));
        QThread::msleep(100);
    }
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

TEST_F(SharedFolder, TwoStudiosRenamingOneCallAtOnceOneWinsAndNothingIsLost)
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
    EXPECT_FALSE(a.rowWhere([&](const QString &row) { return row.startsWith(call); }).isEmpty());
    expectPlainWave(served() + u'/' + cutOff);
    Studio &b = studio("two");
    EXPECT_FALSE(b.rowWhere([&](const QString &row) { return row.startsWith(call); }).isEmpty());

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
    EXPECT_FALSE((aWon ? b : a)
                     .rowWhere([&](const QString &row) { return row.startsWith(winner); })
                     .isEmpty())
        << "the loser's list shows the winner's name";
}

} // namespace

namespace {

// SFTP gives the folder's time in whole seconds: a change made in the second of one already
// seen leaves the folder's time as it was, and is followed all the same.
TEST_F(SharedFolder, AChangeInTheSameSecondAsOneSeenIsFollowed)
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
        EXPECT_FALSE(
            a->rowWhere([&](const QString &row) { return row.startsWith(next + u'\t'); }).isEmpty())
            << "the change in the same second is seen within 2 s";
    }
    if (!sameSecond)
        GTEST_SKIP() << "the first change was never seen within its own second";
}

// SFTP gives the folder's time in whole seconds: changes that follow each other within one
// second are all seen, the last one too.
TEST_F(SharedFolder, ChangesInQuickSuccessionAreAllFollowed)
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

} // namespace
