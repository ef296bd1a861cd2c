#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The rule that one operator runs one Ondavox: the first instance listens on a per-user local
// socket; a later start connects to it, asks it to bring its main window to the front, and
// ends. A socket left behind by a crash is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // The socket in the user's runtime folder, which only the user can reach; empty, with the
    // reason logged, when there is no such folder that is the user's alone. The program then
    // runs without the rule: better than letting whoever can listen elsewhere stop every start.
    static QString defaultSocketPath();
    // The socket in folder when that is a folder (not a link to one) that belongs to this user
    // and is closed to everyone else; otherwise empty, with the reason in why.
    static QString socketPathIn(const QString &folder, QString *why);

    explicit SingleInstance(const QString &socketPath = defaultSocketPath(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one running instance: it listens from now on (unless it
    // has no socket path, and so runs without the rule). False when another instance
    // answered; it has then been asked to activate its window.
    bool claim();

signals:
    // A later start asked this instance to bring its main window to the front.
    void activationRequested();

private:
    bool askRunningInstance();

    QString m_path;
    QLocalServer *m_server = nullptr;
};
