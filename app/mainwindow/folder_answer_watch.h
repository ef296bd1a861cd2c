#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace files {
class FolderProbe;
}

// Whether the calls folder answers, asked once a second off the GUI thread: a share that has
// gone (unmounted, its server stopped or cut off) leaves the call list showing what it last
// read, and the operator must know that the list is no longer current.
class FolderAnswerWatch : public QObject
{
    Q_OBJECT

public:
    // share: the folder is a share, and found on this machine's own disk it counts as away.
    FolderAnswerWatch(const QString &folder, bool share, QObject *parent = nullptr);
    ~FolderAnswerWatch() override;

    bool away() const { return m_away; }

signals:
    // The folder stopped answering (with why, in the system's words, or empty where it just
    // said nothing), or answers again.
    void wentAway(const QString &reason);
    void cameBack();

private:
    void look();

    std::unique_ptr<files::FolderProbe> m_probe;
    QTimer m_timer;
    bool m_away = false;
};
