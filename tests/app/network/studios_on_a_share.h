#pragma once

#include "tests/support/file_servers.h"
#include "tests/support/studio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

// Studios over one calls folder on a real file server of the test's kind: the server serves
// Calls in its folder, each studio runs over a mount of its own (its calls folder that mount's
// Calls). Skipped, with the reason, where the machine cannot run the server or mount it.
class StudiosOnAShare : public ::testing::TestWithParam<FileServerKind>
{
protected:
    // What a studio may take to see another's change.
    static constexpr std::chrono::milliseconds SeenWithin{2000};

    void SetUp() override;
    void TearDown() override;

    // The calls folder on the server's own disk.
    QString served() const { return server->served() + QStringLiteral("/Calls"); }
    // Its files, hidden ones too.
    QStringList servedFiles() const;
    // Mounts the share at the mount point named `mount` (once) and starts a studio over it.
    Studio &studio(const QString &mount, StudioOptions options = {},
                   MountOptions mountOptions = {});
    QString mountPoint(const QString &mount) const;
    QString callsFolderOf(const QString &mount) const;

    QTemporaryDir base;
    std::unique_ptr<FileServer> server;
    std::vector<std::unique_ptr<Studio>> studios;

private:
    QStringList m_mounted;
};

// Test names: the server's kind.
std::string kindOfShare(const ::testing::TestParamInfo<FileServerKind> &info);
