#include "app/mainwindow/folder_answer_watch.h"

#include "platform/files/folder_probe.h"

namespace {

constexpr int AskEveryMs = 1000;

} // namespace

FolderAnswerWatch::FolderAnswerWatch(const QString &folder, bool share, QObject *parent)
    : QObject(parent), m_probe(std::make_unique<files::FolderProbe>(
                           folder, nullptr, files::FolderProbe::Clock(), share))
{
    connect(m_probe.get(), &files::FolderProbe::answered, this, &FolderAnswerWatch::look);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // An ask still out is not repeated; the look tells whether it has stayed out too long.
        m_probe->ask();
        look();
    });
    m_timer.start(AskEveryMs);
    m_probe->ask();
}

FolderAnswerWatch::~FolderAnswerWatch() = default;

void FolderAnswerWatch::look()
{
    const bool away = m_probe->away();
    if (away == m_away)
        return;
    m_away = away;
    if (away)
        emit wentAway(m_probe->reason());
    else
        emit cameBack();
}
