#pragma once

#include <QProcess>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// Real file servers on 127.0.0.1 for the tests of several studios sharing one calls folder:
// Debian's sshd mounted with sshfs (SFTP), and Debian's Samba mounted with the kernel's cifs
// where the machine has it, else with smbnetfs (FUSE). Each serves a folder of this machine's
// own disk, on a free port, with keys or a password made for the run; each mount is a client
// process of its own, so a test can kill it, unmount it or stop the server under a program
// that is writing there, and bring it all back.
//
// Every step that can fail returns why, for the test to fail or skip with.

enum class FileServerKind { Sftp, Smb };

// "SFTP" or "SMB", for test names and messages.
const char *kindName(FileServerKind kind);

struct MountOptions
{
    // Whether the mount passes hard links on to the server (sshfs does unless told
    // disable_hardlink; SMB has none either way).
    bool links = false;
};

class FileServer
{
public:
    // A server of kind whose files (configuration, keys, state, the served folder) live in
    // the folder base, which must exist and stay for the server's life.
    static std::unique_ptr<FileServer> make(FileServerKind kind, const QString &base);
    virtual ~FileServer();

    // Why this machine cannot run this kind of server and mount it (a tool or the kernel's
    // FUSE missing), naming the Debian package to install; none when it can.
    virtual std::optional<QString> missing() const = 0;

    // The folder served, on this machine's own disk.
    QString served() const { return m_base + QStringLiteral("/served"); }

    // Starts the server, again on the same port after stop() or kill().
    std::optional<QString> start();
    // Stops the server and every session it serves, as its administrator would (SIGTERM).
    void stop();
    // Kills them (SIGKILL), as a crash of the server's machine would.
    void kill();

    // Mounts the share at point (made when missing).
    std::optional<QString> mount(const QString &point, MountOptions options = {});
    // Where served() appears under the mount point (the share's path on the mount).
    virtual QString mounted(const QString &point) const = 0;
    // Kills the mount's client: what is under point fails until it is mounted again.
    void killMount(const QString &point);
    // Unmounts lazily, as an operator does under programs that have files open there: point
    // is the empty local folder again, files open on the share stay usable.
    void unmount(const QString &point);
    // Mounts point again after killMount(), unmount() or a stopped server, as it was.
    std::optional<QString> remount(const QString &point);

protected:
    explicit FileServer(const QString &base);
    // Makes the server's configuration, keys or password for port(), once.
    virtual std::optional<QString> prepare() = 0;
    // Starts the server's program in the foreground.
    virtual void launch(QProcess &server) = 0;
    // Starts the mount's client for point in the foreground; it runs until the mount ends.
    virtual void launchMount(QProcess &client, const QString &point, MountOptions options) = 0;
    // Whether the mount at point is up and serving.
    virtual bool serving(const QString &point) const = 0;

    QString path(const QString &sub) const { return m_base + u'/' + sub; }
    quint16 port() const { return m_port; }

private:
    void end(int signal);
    void endMount(const QString &point);

    QString m_base;
    quint16 m_port = 0;
    bool m_prepared = false;
    QProcess m_server;
    struct Mount
    {
        MountOptions options;
        std::unique_ptr<QProcess> client;
    };
    std::map<QString, Mount> m_mounts;
    // Clients of lazily unmounted mounts, still serving the files opened there.
    std::vector<std::unique_ptr<QProcess>> m_detached;
};

// The absolute path of an installed tool, looked for in PATH and the system folders; empty
// when it is not installed.
QString findTool(const QString &name);
