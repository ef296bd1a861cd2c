#include "app/mainwindow/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcInstance, "ondavox.instance", QtInfoMsg)

namespace {
constexpr int AnswerMs = 2000;
const QByteArray ActivateRequest = "activate\n";
} // namespace

QString SingleInstance::defaultSocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return folder + QStringLiteral("/ondavox.instance");
}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent), m_path(socketPath)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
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
