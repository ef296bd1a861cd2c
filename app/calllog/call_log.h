#pragma once

#include "app/calllog/call_entry.h"
#include "app/calllog/call_library.h"
#include "app/calllog/call_list_model.h"
#include "app/calllog/call_log_message.h"
#include "app/calllog/call_trash.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/keep_marks.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/opened_call.h"
#include "app/hosts/hosts.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QPoint;
class QWidget;

// Where the call log works besides its hosts, all owned by the main window.
class CallPublisher;

struct CallLogContext
{
    // The calls folder the program works on.
    QString callsFolder;
    // Shows the refusals and the question of a deletion. Unset: message boxes over window.
    CallLogAsker ask;
    // Shows a note that wants no answer. Unset: a box over window that is not modal.
    CallLogTeller tell;
    // How many calls the list shows at most; of a folder with more, the newest (listCallFiles).
    int listLimit = MaxListedNames;
    // The calls recorded here that wait in this studio's spool for the calls folder (a share
    // that was away at Stop): listed with the folder's, opened from the spool. Unset: none.
    const CallPublisher *publisher = nullptr;
    // Shows a row's menu at a point of the screen and gives the action picked, null for none.
    // Unset: the menu itself, run until it closes.
    std::function<QAction *(QMenu &, QPoint)> showMenu;
    // The time now: a deleted call goes to the trash's folder of its day, and calls age out by
    // it. Unset: the system's.
    std::function<QDateTime()> clock;
    // Offers the calls in the trash, as they are to be read, and gives the place of the one
    // picked to restore; none for none. Unset: a list in a dialog over window.
    std::function<std::optional<int>(const QStringList &calls)> pickTrashed;
    QWidget *window = nullptr;
};

// What the operator does with the calls of the grid G1: the call log opens the current call in
// the player, renames a call for a new description and deletes a call, and handles the grid's
// notifications. The calls themselves, their order and the current call are its library's,
// which the grid shows through the log's model and follows for its current row.
//
// Every step that drives a host and fails is skipped, and the next one runs; nothing is
// reported to the operator but the two refusals and the question of a deletion, and why an
// edited description renamed nothing.
class CallLog : public QObject
{
    Q_OBJECT
public:
    CallLog(const Hosts &hosts, CallLogContext context, QObject *parent = nullptr);

    CallLibrary &library() { return m_library; }
    const CallLibrary &library() const { return m_library; }
    const CallList &callList() const { return m_library.calls(); }
    // The selection buttons change the entries' selections in place.
    CallList &callList() { return m_library.calls(); }
    // The current call; null when none is.
    CallEntry *currentEntry() { return m_library.current(); }

    // Shows the library in the grid and connects the grid's notifications to the handlers
    // below; the grid's current row and the library's current call follow each other. Gives
    // the grid the data a row dragged out of it carries.
    void connectGrid();

    // Opens the current call in the player, stopped, and reports it with
    // callOpened: its length and its selection (all of the call the first time after a load).
    // With no call current, or a file the player cannot open, the player is
    // closed and playerClosed reports it.
    void OpenSelectedCall();

    // What became of a rename: the call's name afterwards and, when nothing was renamed for
    // the new description, the message that says why.
    struct Renamed
    {
        QString callFileName;
        std::optional<CallLogMessage> refusal;
    };
    // Renames a call for a new description: the player is closed, which playerClosed
    // reports, and stays closed: the reload that follows gives every call the selection kept
    // with it, or its whole length, and the operator picks the row to go on with it. A name the
    // file system refuses, one that exists already, one that would leave the calls folder (a
    // "/"), a description holding "»" or "µ", which the name could not give back, and a call a
    // recorder is writing rename nothing and are refused; a description that gives the name
    // the call has renames nothing and is no refusal.
    Renamed RenameCallFile(const QString &oldName, const QString &newDescription);
    // Deletes a call after asking the operator: it goes to the trash, from which the row menu
    // can restore it until the trash is emptied. Refused, with a message, while a recording
    // runs or a call plays, and also when either cannot be read. True when the operator
    // confirmed, whether or not the file could then be moved.
    bool DeleteCallFile(const QString &fileName, const QString &shownDescription);

    // What a drag of a grid row carries: the row's call file as a file URL and its path as
    // text. None for a row that names no entry, nor for a call still under its start name
    // while a recording runs or Recording cannot be read.
    std::unique_ptr<QMimeData> callDragData(int row) const;

    // The calls folder changed under the program (CallsFolderWatcher): the list is rebuilt,
    // keeping the current row and the selection of the call open in the player by their names.
    // When the open call has gone (deleted or renamed elsewhere), the player is closed and the
    // operator told. Put off while a description is being edited.
    void FollowFolder();

    // The grid's notifications.
    // A row picked: its call opens, unless a recording runs.
    void RowChosen();
    // The current row clicked: its call opens as for a pick, unless the player has it open.
    void CurrentRowClicked();
    // The current row's menu, shown at a point of the screen; what is picked in it acts on
    // that row.
    void RowMenuRequested(QPoint globalPos);
    // A header clicked: sorted by that column and shown; the current row and the open call
    // stay.
    void HeaderClicked(int column);
    // The current cell moved: only the description column takes edits.
    void CellMoved(int previousRow, int previousColumn);
    // A description edited to `text`: the call is renamed, the list rebuilt, and the edited
    // call, by its name, becomes the current row; the player stays closed. A refused edit then
    // says why.
    void CellEdited(int column, const QString &text);
    // Ctrl+D (code 4) deletes the current call, as DeleteCurrentCall() does.
    void KeyTyped(int charCode);

    // What the row menu does.
    // Opens the current row's call unless the player has it open, and plays it as the Play
    // button does; nothing while a recording runs.
    void PlayCurrentCall();
    // Deletes the current call after the guards and the question, then opens the call at its
    // row.
    void DeleteCurrentCall();
    // Puts the path of the current row's call file on the clipboard.
    void CopyCurrentCallPath();
    // Marks the current call to keep, or unmarks it; the list shows it either way at once.
    void ToggleKeepCurrentCall();
    // Offers the calls in the trash and puts the one picked back in the calls folder, where it
    // becomes the current row.
    void RestoreFromTrash();

    // Removes for good the calls trashed keepDays or more days ago, but none another studio
    // lists as being recorded.
    TrashPurge EmptyTrash(int keepDays);
    // Moves the calls not marked to keep, and recorded afterDays or more days ago, to the
    // trash; the list is loaded afresh when any went. Gives how many went.
    int AgeOutCalls(int afterDays);

signals:
    // A call opened in the player, stopped at its start.
    void callOpened(const OpenedCall &call);
    // The player let go of its call and has none open.
    void playerClosed();
    // The operator asked for the current call to play, as a click on Play would.
    void playRequested();
    // The operator asked, from the row menu, for the selection of the current row's call to
    // be saved as a clip.
    void clipRequested();

private:
    // Recording as the recorder reports it; none when it cannot be read.
    std::optional<bool> recording() const;
    // The name of the call file being recorded, without its folder; empty when no recording
    // runs, Recording or FileName cannot be read, or the recorder writes outside the calls
    // folder.
    QString runningCallName() const;
    // Where the call file name is: in the calls folder, or in the spool while it waits there.
    QString callFilePath(const QString &name) const;
    bool waitsInSpool(const QString &name) const { return m_library.waitsInSpool(name); }
    // Whether a call file is being recorded, here or by another studio over the folder.
    bool beingRecorded(const QString &name) const;
    // Closes the player on a call that went from the folder and tells the operator.
    void openCallWent(const QString &name);
    // The name of the call file open in the player, without its folder; empty when nothing is
    // open, Mode cannot be read, or the file is not in the calls folder.
    QString openCallName() const;
    QMessageBox::StandardButton ask(const CallLogMessage &message);
    // After every change of the list: the calls with no length to show yet are noted for the
    // grid, and the call open in the player is the current one again, so that what acts on the
    // current call acts on it.
    void listChanged();
    // Marks the sorted column's caption with "» ".
    void markSortedColumn(qint16 key);
    // Tells the operator, the first time, that a load left calls out.
    void tellNotShown(int notShown);

    const Hosts &m_hosts;
    CallLogContext m_context;
    CallLibrary m_library;
    CallListModel m_model;
    // Whether a file lock taken here reaches every recorder over the folder.
    bool m_locksReach = true;
    // Where locks do not reach, what this program has seen of the other studios' leases. Asking
    // whether a call is being recorded adds to what was seen, which is no change of the log.
    mutable LeaseWatch m_leases;
    QDateTime now() const
    {
        return m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    }
    std::optional<int> pickTrashed(const QStringList &calls);

    // Read afresh with every load of the list, as other studios mark calls too.
    KeepMarks m_marks;
    // Whether the operator has been told that the list leaves calls out: once a run is enough.
    bool m_notShownTold = false;
};
