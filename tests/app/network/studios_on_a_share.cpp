#include "tests/app/network/studios_on_a_share.h"

#include <QDir>

void StudiosOnAShare::SetUp()
{
    ASSERT_TRUE(base.isValid());
    server = FileServer::make(GetParam(), base.path());
    if (const auto missing = server->missing())
        GTEST_SKIP() << missing->toStdString();
    const auto failed = server->start();
    ASSERT_FALSE(failed) << failed->toStdString();
    ASSERT_TRUE(QDir().mkpath(served()));
}

void StudiosOnAShare::TearDown()
{
    studios.clear();
    server.reset();
}

QStringList StudiosOnAShare::servedFiles() const
{
    return QDir(served()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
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
    if (!m_mounted.contains(mount)) {
        const auto failed = server->mount(mountPoint(mount), mountOptions);
        EXPECT_FALSE(failed) << failed->toStdString();
        m_mounted << mount;
    }
    options.peer = QStringLiteral(FOLDER_PEER);
    options.module = QStringLiteral(TAPEVINE_MODULE);
    options.callsFolder = callsFolderOf(mount);
    studios.push_back(std::make_unique<Studio>());
    const auto failed = studios.back()->start(options);
    EXPECT_FALSE(failed) << failed->toStdString();
    return *studios.back();
}

std::string kindOfShare(const ::testing::TestParamInfo<FileServerKind> &info)
{
    return kindName(info.param);
}
