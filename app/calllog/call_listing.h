#pragma once

#include "app/calllog/call_library.h"
#include "app/calllog/calls_folder.h"

#include <QObject>
#include <QString>

#include <memory>

class CallsFolderWatcher;

// The first call list of a run, read (listed, parsed and sorted by description) on a thread of
// Qt's pool while the splash shows, since at a full folder that is most of the start's work.
// The folder is watched from before the listing, so that a change made while it is read, or
// before the list is shown, is not missed: whoever shows the list takes the watcher, and
// follows the folder once more if it heard a change already.
class CallListing : public QObject
{
    Q_OBJECT
public:
    // Starts watching the folder, then reading it; limit as for listCallFiles().
    explicit CallListing(const QString &folder, int limit = MaxListedNames,
                         QObject *parent = nullptr);
    ~CallListing() override;

    const QString &folder() const { return m_folder; }
    // Whether the list has been read.
    bool isDone() const;
    // The list read, waited for while it is not (handling no events meanwhile); once.
    ListedCalls takeList();
    // The watcher started before the listing, to be owned by whoever shows the list; once.
    std::unique_ptr<CallsFolderWatcher> takeWatcher();
    // Whether the watcher told of a change before it was taken: the list may not be current.
    bool heardChange() const { return m_heardChange; }

private:
    struct Job;

    QString m_folder;
    std::shared_ptr<Job> m_job;
    std::unique_ptr<CallsFolderWatcher> m_watcher;
    bool m_heardChange = false;
};
