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
// A test names the kind by its parameter (see OnAShare).
class StudiosOnAShare : public ::testing::Test
{
protected:
    virtual FileServerKind serverKind() const = 0;

    // What a studio may take to see another's change.
    static constexpr std::chrono::milliseconds SeenWithin{2000};

    void SetUp() override;
    void TearDown() override;

    // The calls folder on the server's own disk.
    QString served() const { return server->served() + QStringLiteral("/Calls"); }
    // Its files, hidden ones too, but for the FUSE mounts' own.
    QStringList servedFiles() const;
    // Mounts the share at the mount point named `mount` (once) and starts a studio over it.
    Studio &studio(const QString &mount, StudioOptions options = {},
                   MountOptions mountOptions = {});
    QString mountPoint(const QString &mount) const;
    QString callsFolderOf(const QString &mount) const;

    // The finished calls on the server (a description, the stamp and the length).
    QStringList finishedCalls() const;
    // Puts a finished call of one second's 8-bit silence-free audio on the server, as another
    // program left it; its contents.
    QByteArray putCall(const QString &name);
    // Whether studio lists a row starting with name within limit.
    bool lists(Studio &studio, const QString &name, std::chrono::milliseconds limit = SeenWithin);
    // What the folder's rename lock file holds; empty when there is none.
    QByteArray renameLockText() const;

    QTemporaryDir base;
    std::unique_ptr<FileServer> server;
    std::vector<std::unique_ptr<Studio>> studios;

private:
    QStringList m_mounted;
};

// The fixture for tests whose one parameter is the server's kind.
class OnAShare : public StudiosOnAShare, public ::testing::WithParamInterface<FileServerKind>
{
protected:
    FileServerKind serverKind() const override { return GetParam(); }
};

// Test names: the server's kind.
std::string kindOfShare(const ::testing::TestParamInfo<FileServerKind> &info);
