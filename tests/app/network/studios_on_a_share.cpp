/*
 * Runs a real file server over a temporary folder and starts studios against mounts of it, so
 * tests can act through a studio and check the outcome on the server's own disk. SetUp must have
 * started the server before a studio is made. Paths from served() bypass the mounts, while
 * callsFolderOf() gives the same folder as a studio sees it.
 */
#include "tests/app/network/studios_on_a_share.h"

#include "platform/wave/pcm_wave.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

void StudiosOnAShare::SetUp()
{
    ASSERT_TRUE(base.isValid());
    server = FileServer::make(serverKind(), base.path());
    // Asked before start(), so a machine that lacks what the server needs skips the test rather
    // than failing it.
    if (const auto missing = server->missing())
        GTEST_SKIP() << missing->toStdString();
    const auto failed = server->start();
    ASSERT_FALSE(failed) << failed->toStdString();
    ASSERT_TRUE(QDir().mkpath(served()));
}

void StudiosOnAShare::TearDown()
{
    // Studios go first, while the server and mounts they work over still exist.
    studios.clear();
    server.reset();
}

QStringList StudiosOnAShare::servedFiles() const
{
    // A file removed through a FUSE mount while a handle on it is still being released there
    // stands as the mount's own .fuse_hidden... file for a moment: the mount's, not a studio's.
    return QDir(served())
        .entryList(QDir::Files | QDir::Hidden, QDir::Name)
        .filter(QRegularExpression(QStringLiteral("^(?!\\.fuse_hidden)")));
}

QString StudiosOnAShare::mountPoint(const QString &mount) const
{
    return base.filePath(QStringLiteral("mounts/") + mount);
}

QString StudiosOnAShare::callsFolderOf(const QString &mount) const
{
    return server->mounted(mountPoint(mount)) + QStringLiteral("/Calls");
}

Studio &StudiosOnAShare::studio(const QString &mount, StudioOptions options,
                                MountOptions mountOptions)
{
    // A second studio on the same mount name shares the mount, and its mountOptions are ignored.
    if (!m_mounted.contains(mount)) {
        const auto failed = server->mount(mountPoint(mount), mountOptions);
        EXPECT_FALSE(failed) << failed->toStdString();
        m_mounted << mount;
    }
    options.peer = QStringLiteral(FOLDER_PEER);
    options.module = QStringLiteral(TAPEVINE_MODULE);
    options.callsFolder = callsFolderOf(mount);
    // Held by pointer, so references handed out earlier stay valid when the vector grows.
    studios.push_back(std::make_unique<Studio>());
    const auto failed = studios.back()->start(options);
    EXPECT_FALSE(failed) << failed->toStdString();
    return *studios.back();
}

QStringList StudiosOnAShare::finishedCalls() const
{
    // Matches "Call» 960717143005 µ1000.wav" but not "NEW » 960717143005 .wav", which has no
    // length yet.
    static const QRegularExpression finalName(QStringLiteral("^[^.].*» \\d{12} µ\\d+\\.wav$"));
    return servedFiles().filter(finalName);
}

QByteArray StudiosOnAShare::putCall(const QString &name)
{
    constexpr quint32 Bytes = 8000;
    QByteArray wave(pcmwave::HeaderBytes, '\0');
    pcmwave::writeHeader(pcmwave::Format{pcmwave::FormatPcm, 1, 8000, 8000, 1, 8}, Bytes,
                         wave.data());
    // Unsigned 8-bit samples centre on 0x80, so these swing 64 either side of silence.
    for (quint32 i = 0; i < Bytes; ++i)
        wave.append(char(i % 2 ? 0x40 : 0xC0));
    QFile f(served() + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(wave) == wave.size()) << name.toStdString();
    return wave;
}

bool StudiosOnAShare::lists(Studio &studio, const QString &name, std::chrono::milliseconds limit)
{
    // Only the start is compared, since a row carries further tab-separated fields after the name.
    return !studio.rowWhere([&](const QString &row) { return row.startsWith(name); }, limit)
                .isEmpty();
}

QByteArray StudiosOnAShare::renameLockText() const
{
    QFile f(served() + QStringLiteral("/.ondavox-rename.lock"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string kindOfShare(const ::testing::TestParamInfo<FileServerKind> &info)
{
    return kindName(info.param);
}
