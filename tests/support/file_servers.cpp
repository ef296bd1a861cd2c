/*
 * Runs sshd or Samba as a child process on the loopback address, and one FUSE client process for
 * each mount of the folder served. FileServer holds the order of steps common to both: start()
 * prepares once, launches and waits until the port answers, and mount() launches a client and
 * waits until serving() agrees. SftpServer and SmbServer fill in the configuration, the command
 * lines and the readiness checks. Mounting needs the port and the key or password files from the
 * first start(), so that call comes first. Failures travel back as text, and an empty optional
 * means success.
 */
#include "tests/support/file_servers.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr unsigned long FuseMagic = 0x65735546;
// Limits the polling in start() and in mount(), counted from when the process has started, so a
// slow launch does not eat into it.
constexpr auto StartsWithin = 10s;
constexpr int ToolMs = 20000;

// Runs a tool to its end. A tool that cannot start, overruns ToolMs, crashes or exits with
// anything but 0 counts as failed, and the message carries what it printed.
std::optional<QString> runTool(const QString &name, const QStringList &arguments,
                               const QByteArray &input = {})
{
    const QString program = findTool(name);
    if (program.isEmpty())
        return name + QStringLiteral(" is not installed");
    QProcess p;
    // Merged, so that the readAll() below also returns what the tool wrote to stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!input.isEmpty())
        p.write(input);
    // The tool sees the end of its input once everything is written. Without this, one that reads
    // to the end would wait until ToolMs runs out.
    p.closeWriteChannel();
    if (!p.waitForFinished(ToolMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return name + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
    return std::nullopt;
}

// Starts a server or a mount's client so that it ends with the test even when the test is
// killed (a time limit, a crash): setpriv has the system send it SIGTERM when its parent ends.
void startGuarded(QProcess &process, const QString &tool, const QStringList &arguments)
{
    const QString guard = findTool(QStringLiteral("setpriv"));
    // Without setpriv the tool still runs, only without the tie to the life of this process.
    if (guard.isEmpty()) {
        process.start(findTool(tool), arguments);
        return;
    }
    // setpriv replaces itself with the tool, so processId() is the tool's own and signals reach it
    // directly. The "--" keeps setpriv from reading the tool's options as its own.
    process.start(guard, QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("TERM"),
                                     QStringLiteral("--"), findTool(tool)} +
                             arguments);
}

// The permissions come last, so that a file meant to be read-only can still be filled. A short
// write counts as a failure.
bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() &&
           f.setPermissions(permissions);
}

// Listening without naming a port lets the system choose one. The probe closes on return, which
// leaves the port for the server to bind; 0 means that none was found.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(500);
}

// The processes started by pid, and theirs: a server's sessions, which outlive it.
std::vector<pid_t> descendants(pid_t pid)
{
    std::vector<pid_t> found;
    // Parents still to be searched for children. If 10 started 11 and 11 started 12, this goes
    // from {10} to {11} to {12}, and found ends as {11, 12}: pid itself is not in the result.
    std::vector<pid_t> parents{pid};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const QString &entry : entries) {
            bool isNumber = false;
            const pid_t child = pid_t(entry.toInt(&isNumber));
            // /proc also has folders that are no processes, such as "sys".
            if (!isNumber)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            // A process may have ended since the listing was taken; it is passed over.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // pid (name) state ppid ...: the name may hold spaces, the last ')' ends it.
            const QByteArray line = stat.readAll();
            // For "42 (a b) S 7 1" the cut after ") " leaves "S 7 1", so after[0] is the state and
            // after[1] the parent, 7.
            const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (after.size() > 1 && after[1].toInt() == parent) {
                found.push_back(child);
                parents.push_back(child);
            }
        }
    }
    return found;
}

bool isFuseMount(const QString &point)
{
    struct statfs info;
    // Only the low 32 bits of the type count, whatever the width and sign of f_type here. A path
    // that statfs cannot query is reported as not mounted.
    return ::statfs(QFile::encodeName(point).constData(), &info) == 0 &&
           (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul) == FuseMagic;
}

bool isFolder(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<QString> missingFuse()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no FUSE: /dev/fuse cannot be opened");
    if (findTool(QStringLiteral("fusermount")).isEmpty())
        return QStringLiteral("fusermount is not installed (Debian package fuse3)");
    return std::nullopt;
}

// Debian's sshd on 127.0.0.1, its SFTP subsystem serving the folder to root with a key made
// for the run; each mount an sshfs of its own, with the listing and attribute caches off so
// that other studios' changes show at once.
class SftpServer final : public FileServer
{
public:
    using FileServer::FileServer;

    std::optional<QString> missing() const override
    {
        for (const char *name : {"sshd", "ssh-keygen", "sshfs"})
            if (findTool(QString::fromLatin1(name)).isEmpty())
                return QString::fromLatin1(name) +
                       QStringLiteral(" is not installed (Debian packages openssh-server, sshfs)");
        return missingFuse();
    }
    QString mounted(const QString &point) const override { return point; }

protected:
    std::optional<QString> prepare() override
    {
        // host_key identifies the server and user_key logs the mounts in. ssh-keygen writes each
        // public half beside its key, with ".pub" added.
        for (const char *key : {"host_key", "user_key"})
            if (auto failed = runTool(QStringLiteral("ssh-keygen"),
                                      {QStringLiteral("-q"), QStringLiteral("-t"),
                                       QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                                       QStringLiteral("-f"), path(QString::fromLatin1(key))}))
                return failed;
        // The public half becomes the AuthorizedKeysFile named below. QFile::copy() does not
        // overwrite, so base must not hold a "keys" file from an earlier run.
        if (!QFile::copy(path(QStringLiteral("user_key.pub")), path(QStringLiteral("keys"))))
            return QStringLiteral("cannot copy the user key");
        // The port fills %1 first, and then one call fills the three paths together, so a percent
        // sign in one path is not taken for the place of the next. StrictModes is off because sshd
        // would otherwise judge the owner and mode of the folders above the keys, which depend on
        // where base lies.
        const QByteArray config =
            QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\n"
                           "AuthorizedKeysFile %3\nPidFile %4\nStrictModes no\n"
                           "UsePAM no\nPasswordAuthentication no\n"
                           "KbdInteractiveAuthentication no\n"
                           "PermitRootLogin prohibit-password\n"
                           "Subsystem sftp internal-sftp\n")
                .arg(port())
                .arg(path(QStringLiteral("host_key")), path(QStringLiteral("keys")),
                     path(QStringLiteral("sshd.pid")))
                .toUtf8();
        if (!writeFile(path(QStringLiteral("sshd_config")), config, QFile::ReadOwner))
            return QStringLiteral("cannot write the sshd configuration");
        // sshd wants its privilege separation folder, which a bare system may lack.
        QDir().mkpath(QStringLiteral("/run/sshd"));
        return std::nullopt;
    }
    void launch(QProcess &server) override
    {
        // With -D sshd stays in the foreground, so the QProcess follows the server itself and not
        // a parent that exits at once. sshd also wants to be started by its absolute path, which
        // findTool() supplies.
        startGuarded(server, QStringLiteral("sshd"),
                     {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                      path(QStringLiteral("sshd_config"))});
    }
    void launchMount(QProcess &client, const QString &point, MountOptions options) override
    {
        // Nobody is there to answer a prompt: BatchMode makes ssh fail instead of asking, and the
        // host key, new for each run, is accepted and not remembered.
        QString mountOptions =
            QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                           "BatchMode=yes,dir_cache=no,attr_timeout=0")
                .arg(path(QStringLiteral("user_key")));
        if (!options.links)
            mountOptions += QStringLiteral(",disable_hardlink");
        // The -f keeps sshfs in the foreground, so its QProcess lives as long as the mount and
        // killMount() hits the process that serves it.
        startGuarded(client, QStringLiteral("sshfs"),
                     {QStringLiteral("-f"), QStringLiteral("-p"), QString::number(port()),
                      QStringLiteral("-o"), mountOptions,
                      QStringLiteral("root@127.0.0.1:") + served(), point});
    }
    bool serving(const QString &point) const override { return isFuseMount(point); }
};

// Debian's Samba on 127.0.0.1 with a configuration, state and password database of its own,
// serving the folder as the share "share" to the user root with a password made for the run;
// each mount an smbnetfs of its own (the machine's kernel has no cifs), which shows the share
// as HOST:PORT/share under its mount point, with the kernel's attribute and name caches off so
// that other studios' changes show at once.
class SmbServer final : public FileServer
{
public:
    using FileServer::FileServer;

    std::optional<QString> missing() const override
    {
        for (const char *name : {"smbd", "smbpasswd"})
            if (findTool(QString::fromLatin1(name)).isEmpty())
                return QString::fromLatin1(name) +
                       QStringLiteral(" is not installed (Debian package samba)");
        if (findTool(QStringLiteral("smbnetfs")).isEmpty())
            return QStringLiteral("smbnetfs is not installed (Debian package smbnetfs)");
        return missingFuse();
    }
    QString mounted(const QString &point) const override
    {
        return point + QStringLiteral("/127.0.0.1:%1/share").arg(port());
    }

protected:
    std::optional<QString> prepare() override
    {
        // Made first, since the configuration below points Samba at these folders and the client's
        // files go into client/.smb.
        for (const char *sub : {"samba/state", "samba/lock", "samba/cache", "samba/pid",
                                "samba/private", "samba/ncalrpc", "samba/log", "client/.smb"})
            if (!QDir().mkpath(path(QString::fromLatin1(sub))))
                return QStringLiteral("cannot make the Samba folder ") + QString::fromLatin1(sub);
        const QString samba = path(QStringLiteral("samba"));
        // arg() replaces every occurrence of a place, so the one samba path fills each %2. The %m
        // in the log file's name is no numbered place and reaches Samba as it stands.
        const QByteArray config =
            QStringLiteral("[global]\n"
                           "server role = standalone server\n"
                           "interfaces = 127.0.0.1\nbind interfaces only = yes\n"
                           "smb ports = %1\ndisable netbios = yes\n"
                           "server min protocol = SMB2\n"
                           "state directory = %2/state\nlock directory = %2/lock\n"
                           "cache directory = %2/cache\npid directory = %2/pid\n"
                           "private dir = %2/private\nncalrpc dir = %2/ncalrpc\n"
                           "log file = %2/log/log.%m\n"
                           "passdb backend = tdbsam:%2/private/passdb.tdb\n"
                           "load printers = no\nprintcap name = /dev/null\n"
                           "disable spoolss = yes\n"
                           "[share]\npath = %3\nread only = no\nforce user = root\n"
                           // smbnetfs's libsmbclient answers no oplock break while it waits
                           // for nothing else: every open elsewhere would wait out the break.
                           "oplocks = no\nlevel2 oplocks = no\nsmb2 leases = no\n")
                .arg(port())
                .arg(samba, served())
                .toUtf8();
        if (!writeFile(path(QStringLiteral("samba/smb.conf")), config, QFile::ReadOwner))
            return QStringLiteral("cannot write the Samba configuration");
        // A password of the run's own, never one written down anywhere else.
        const QByteArray password =
            QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
            QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        // The configuration has to be written by now, as it tells smbpasswd where the password
        // database is. With -s the password is read from standard input, and it is asked for
        // twice, hence the two lines.
        if (auto failed =
                runTool(QStringLiteral("smbpasswd"),
                        {QStringLiteral("-c"), path(QStringLiteral("samba/smb.conf")),
                         QStringLiteral("-s"), QStringLiteral("-a"), QStringLiteral("root")},
                        password + '\n' + password + '\n'))
            return failed;
        // The client's own configuration, read by smbnetfs and its libsmbclient from HOME.
        const QString client = path(QStringLiteral("client/.smb/"));
        // The auth line repeats the password just given to smbpasswd, so the mount logs in without
        // asking; the two must stay the same.
        if (!writeFile(client + QStringLiteral("smb.conf"),
                       "[global]\nclient min protocol = SMB2\n", QFile::ReadOwner) ||
            !writeFile(client + QStringLiteral("smbnetfs.conf"),
                       "smb_query_browsers \"false\"\nuse_libsecret \"false\"\n"
                       "stat_workaround_depth -1\n"
                       "stat_workaround_enable_default_entries \"false\"\n"
                       // It cannot ask the server; 4 GiB free, in its pages of 4 KiB.
                       "free_space_size 1048576\n"
                       "auth \"root\" \"" +
                           password + "\"\n",
                       QFile::ReadOwner))
            return QStringLiteral("cannot write the smbnetfs configuration");
        return std::nullopt;
    }
    // In a process group of its own: smbd ends its whole group when it stops.
    void launch(QProcess &server) override
    {
        startGuarded(server, QStringLiteral("smbd"),
                     {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"),
                      QStringLiteral("--debuglevel=1"),
                      QStringLiteral("--configfile=") + path(QStringLiteral("samba/smb.conf"))});
    }
    void launchMount(QProcess &client, const QString &point, MountOptions) override
    {
        // setProcessEnvironment() replaces the whole environment, so HOME is changed in a copy of
        // this process's own and PATH and the rest are kept.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("client")));
        client.setProcessEnvironment(env);
        startGuarded(client, QStringLiteral("smbnetfs"),
                     {point, QStringLiteral("-f"), QStringLiteral("-o"),
                      QStringLiteral("config=%1,attr_timeout=0,entry_timeout=0,negative_timeout=0")
                          .arg(path(QStringLiteral("client/.smb/smbnetfs.conf")))});
    }
    bool serving(const QString &point) const override
    {
        // The FUSE mount can be up before the share can be reached through it, so the share's
        // folder is looked up as well. The type is tested first, which spares the lookup while
        // point is still a plain folder.
        return isFuseMount(point) && isFolder(mounted(point));
    }
};

} // namespace

const char *kindName(FileServerKind kind)
{
    return kind == FileServerKind::Sftp ? "SFTP" : "SMB";
}

QString findTool(const QString &name)
{
    // PATH goes first. The system folders are a second try, because an ordinary user's PATH often
    // lacks them and servers such as sshd live there.
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(
                                 name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

std::unique_ptr<FileServer> FileServer::make(FileServerKind kind, const QString &base)
{
    // An inherited constructor keeps the protected access it has in FileServer, so
    // std::make_unique could not call it, while this member can.
    if (kind == FileServerKind::Sftp)
        return std::unique_ptr<FileServer>(new SftpServer(base));
    return std::unique_ptr<FileServer>(new SmbServer(base));
}

FileServer::FileServer(const QString &base) : m_base(base) {}

// Clients go before the server, so that they can still reach it while they finish. The derived
// part is already gone here, so nothing called from this destructor may use launch(), serving() or
// another virtual method.
FileServer::~FileServer()
{
    // endMount() empties an entry but does not erase it, which keeps this loop valid.
    for (auto &[point, mount] : m_mounts)
        endMount(point);
    for (auto &client : m_detached) {
        client->terminate();
        client->waitForFinished(5000);
    }
    end(SIGTERM);
}

std::optional<QString> FileServer::start()
{
    // The port is chosen once and kept for later starts, because the configuration and the paths
    // from mounted() contain it.
    if (!m_prepared) {
        if (!QDir().mkpath(served()))
            return QStringLiteral("cannot make the served folder");
        m_port = freePort();
        if (m_port == 0)
            return QStringLiteral("no free port on 127.0.0.1");
        if (auto failed = prepare())
            return failed;
        m_prepared = true;
    }
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // The previous run must have ended, which end() waits for: a QProcess does not start a second
    // program while its first runs.
    launch(m_server);
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("the server does not start: ") + m_server.errorString();
    const auto until = std::chrono::steady_clock::now() + StartsWithin;
    // A started process may not be listening yet, so the port itself is tried until it accepts a
    // connection.
    while (!answers(m_port)) {
        if (m_server.state() == QProcess::NotRunning || std::chrono::steady_clock::now() >= until)
            return QStringLiteral("the server does not answer: ") +
                   QString::fromLocal8Bit(m_server.readAll());
        // A refused connection on the loopback address returns at once; the pause keeps the loop
        // from spinning.
        QThread::msleep(50);
    }
    return std::nullopt;
}

void FileServer::stop()
{
    end(SIGTERM);
}

void FileServer::kill()
{
    end(SIGKILL);
}

// Signals the sessions and the server, then waits so that start() can launch again on the same
// port. A server that is still there after 5 seconds is killed, whatever the signal was.
void FileServer::end(int signal)
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    const pid_t server = pid_t(m_server.processId());
    // The sessions are collected before the server is signalled: once it is gone they have another
    // parent, and its pid no longer leads to them.
    for (pid_t session : descendants(server))
        ::kill(session, signal);
    ::kill(server, signal);
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

std::optional<QString> FileServer::mount(const QString &point, MountOptions options)
{
    if (!QDir().mkpath(point))
        return QStringLiteral("cannot make the mount point ") + point;
    // The entry is made on first use and outlives a failed mount, so remount() can try again with
    // the same options. References into a std::map stay valid when others are added.
    Mount &mount = m_mounts[point];
    // A second mount at the same point replaces the first.
    if (mount.client)
        endMount(point);
    mount.options = options;
    mount.client = std::make_unique<QProcess>();
    mount.client->setProcessChannelMode(QProcess::MergedChannels);
    launchMount(*mount.client, point, options);
    if (!mount.client->waitForStarted(10000))
        return QStringLiteral("the mount does not start: ") + mount.client->errorString();
    const auto until = std::chrono::steady_clock::now() + StartsWithin;
    // Until the client has mounted, point is an ordinary local folder, and files written there
    // would land on this machine's disk instead of the share.
    while (!serving(point)) {
        if (mount.client->state() == QProcess::NotRunning ||
            std::chrono::steady_clock::now() >= until)
            return QStringLiteral("%1 is not mounted: ").arg(point) +
                   QString::fromLocal8Bit(mount.client->readAll());
        QThread::msleep(50);
    }
    return std::nullopt;
}

void FileServer::killMount(const QString &point)
{
    const auto found = m_mounts.find(point);
    if (found == m_mounts.end() || !found->second.client)
        return;
    // SIGKILL leaves the client no chance to unmount, so the dead mount stays at point and access
    // to it fails. The entry is kept, and remount() clears the dead mount away.
    found->second.client->kill();
    found->second.client->waitForFinished(5000);
}

void FileServer::unmount(const QString &point)
{
    // With -z the mount leaves the tree at once, even while files are open. The result is ignored,
    // because callers also come here when nothing is mounted at point.
    runTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), point});
}

std::optional<QString> FileServer::remount(const QString &point)
{
    const auto found = m_mounts.find(point);
    if (found == m_mounts.end())
        return QStringLiteral("%1 was never mounted").arg(point);
    Mount &mount = found->second;
    if (mount.client && mount.client->state() != QProcess::NotRunning && serving(point))
        return std::nullopt;
    // A client that still serves files opened before a lazy unmount goes on doing so.
    if (mount.client && mount.client->state() != QProcess::NotRunning)
        m_detached.push_back(std::move(mount.client));
    // A killed client's dead mount still covers point and must go before a new one can be made
    // there.
    unmount(point);
    // The client is null from here on, whether it was moved to m_detached or had ended, so mount()
    // does not go through endMount() first.
    mount.client.reset();
    // The local variable hides the method's name, hence this->.
    return this->mount(point, mount.options);
}

// Unmounts first and then ends the client, by SIGTERM and after 5 seconds by SIGKILL. The entry
// and its options remain, which mount() relies on, as it holds a reference to it across this call.
void FileServer::endMount(const QString &point)
{
    Mount &mount = m_mounts[point];
    unmount(point);
    if (mount.client && mount.client->state() != QProcess::NotRunning) {
        mount.client->terminate();
        if (!mount.client->waitForFinished(5000)) {
            mount.client->kill();
            mount.client->waitForFinished(5000);
        }
    }
    mount.client.reset();
}
