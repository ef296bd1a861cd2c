#include "app/mainwindow/single_instance.h"

#include "app/log_categories.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int AnswerMs = 2000;
const QByteArray ActivateRequest = "activate\n";
} // namespace

QString SingleInstance::defaultSocketPath()
{
    // Never the temporary folder, where anyone may listen first under the socket's name and
    // so stop every start of the program.
    QString why;
    const QString path =
        socketPathIn(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), &why);
    if (path.isEmpty())
        qCWarning(lcInstance).noquote()
            << "Running without the single-instance rule:" << why
            << "- a second start runs beside this one instead of bringing it to the front";
    return path;
}

QString SingleInstance::socketPathIn(const QString &folder, QString *why)
{
    if (folder.isEmpty()) {
        *why = QStringLiteral("there is no runtime folder of this user's own");
        return QString();
    }
    // The folder itself, not what a link in its place points to: whoever owns the folder the
    // link lies in could point it elsewhere at any time.
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        *why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = folder + QStringLiteral(" is not a folder");
        return QString();
    }
    if (info.st_uid != ::geteuid()) {
        *why = folder + QStringLiteral(" belongs to user %1").arg(info.st_uid);
        return QString();
    }
    if ((info.st_mode & 077) != 0) {
        *why = folder + QStringLiteral(" is open to other users (mode %1)")
                            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return QString();
    }
    return folder + QStringLiteral("/ondavox.instance");
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (m_path.isEmpty())
        return true;
    // Two starts at once (a double click) take turns, so the second finds the first listening
    // instead of taking its socket away.
    QLockFile turn(m_path + QStringLiteral(".lock"));
    if (!turn.tryLock(AnswerMs * 2))
        qCDebug(lcInstance) << "going ahead without the start-up lock";
    if (askRunningInstance())
        return false;
    // Nobody answered: whatever socket is there was left by an instance that died.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Running alone without the rule is better than not running at all.
        qCWarning(lcInstance) << "cannot listen for later starts:" << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                if (peer->readLine() == ActivateRequest) {
                    qCDebug(lcInstance) << "activation requested by a later start";
                    emit activationRequested();
                }
                peer->write("ok\n");
                peer->flush();
            });
        }
    });
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(AnswerMs))
        return false;
    socket.write(ActivateRequest);
    socket.flush();
    // The answer says the request arrived; the running instance raises its window itself.
    while (!socket.canReadLine() && socket.waitForReadyRead(AnswerMs)) {
    }
    return true;
}
