#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace files {

// Whether a folder answers, asked off the caller's thread: a share whose server has stopped can
// hold a stat(2) for minutes, and the window must go on meanwhile. Each ask runs on a thread of
// its own; while one is out no other is started, and a folder that has not answered within
// SilentAfter of being asked counts as away until it does.
class FolderProbe : public QObject
{
    Q_OBJECT

public:
    // How long an ask may stay unanswered before the folder counts as away.
    static constexpr std::chrono::milliseconds SilentAfter{3000};

    enum class State {
        Unknown, // not asked yet
        Answers, // there, a folder, and writable
        Refuses, // answered: missing, not a folder, or not writable (reason() says which)
        Silent,  // asked and not answered within SilentAfter
    };

    // What the last answer saw of the folder: whether it stood there, and the times and the
    // inode by which a change of its names, or another folder at its path, is told.
    struct Seen
    {
        bool there = false;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
    };

    // What one ask found.
    struct Answer;

    // The clock the wait is measured on; unset, the steady clock.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A probe of a share (shareOnly) counts the folder as refusing where it lies on this
    // machine's own disk: a share unmounted leaves its mount point behind, which answers like
    // any folder.
    explicit FolderProbe(const QString &folder, QObject *parent = nullptr, Clock clock = {},
                         bool shareOnly = false);
    ~FolderProbe() override;
    FolderProbe(const FolderProbe &) = delete;
    FolderProbe &operator=(const FolderProbe &) = delete;

    // Asks the folder again, unless an ask is still out; the answer arrives through answered()
    // on this object's thread.
    void ask();
    // What the folder said last, or Silent once an ask has gone unanswered for SilentAfter.
    State state() const;
    // Why the folder refuses, in the system's words; empty when it answers.
    QString reason() const { return m_reason; }
    // Whether the folder counts as away: it refused, or it stayed silent.
    bool away() const;
    // What the last answer saw; nothing there before the first answer.
    const Seen &seen() const { return m_seen; }

signals:
    void answered();

private:
    struct Pending;
    void take(const Answer &answer);

    const QString m_folder;
    const Clock m_clock;
    const bool m_shareOnly;
    std::shared_ptr<Pending> m_pending;
    bool m_out = false;
    std::chrono::steady_clock::time_point m_askedAt{};
    State m_state = State::Unknown;
    QString m_reason;
    Seen m_seen;
};

} // namespace files
