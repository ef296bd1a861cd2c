#pragma once

#include "app/calllog/call_entry.h"
#include "app/calllog/call_list_sort.h"
#include "app/calllog/call_log_message.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/lease_watch.h"
#include "app/calllog/opened_call.h"
#include "app/hosts/hosts.h"

#include <QObject>
#include <QSet>
#include <QString>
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
    QWidget *window = nullptr;
};

// The call list behind the grid G1: one CallEntry per call file of the calls folder, in the
// order the grid shows them, and the column it was last sorted by. The call log loads, sorts
// and shows the list, opens the call of the grid's current row in the player, renames a call
// for a new description and deletes a call, and handles the grid's notifications.
//
// Every step that drives a host and fails is skipped, and the next one runs; nothing is
// reported to the operator but the two refusals and the question of a deletion, and why an
// edited description renamed nothing.
class CallLog : public QObject
{
    Q_OBJECT
public:
    CallLog(const Hosts &hosts, CallLogContext context, QObject *parent = nullptr);

    const CallList &callList() const { return m_callList; }
    // The selection buttons change the entries' selections in place.
    CallList &callList() { return m_callList; }
    // The column the list was last sorted by: 0 description, 1 date and time, 2 length.
    qint16 SortKey() const { return m_sortKey; }
    // The entry of the grid's current row; null when that row names no entry.
    CallEntry *currentEntry();

    // Connects the grid's five notifications to the handlers below, and gives the grid the
    // data a row dragged out of it carries.
    void connectGrid();

    // Rebuilds the list from the calls folder; a name that yields no value for a field leaves
    // it empty (0 for the length), a start name has the stamp of its start, and a stamp that
    // makes no date no date text. Every entry has no selection yet. Of a folder with more calls
    // than the list shows, the newest by their stamp are listed, and the first such load tells
    // the operator how many are not shown.
    void LoadCallList();
    // Sorts the list by a column (1 date and time, 2 length, anything else the description
    // without regard to case), with no second key: equal entries end in the order the
    // quicksort leaves them. Sets SortKey and marks the sorted column's caption with "» ".
    // An empty list is left as it is, SortKey and captions too.
    void SortCallList(qint16 key);
    // Empties the grid and adds one row per entry: description, date and time, and seconds
    // with one decimal followed by two spaces; none for the call being recorded. The call open
    // in the player is the current row again, so that what acts on the current row acts on it.
    void FillCallGrid();
    // Opens the call of the grid's current row in the player, stopped, and reports it with
    // callOpened: its length and its selection (all of the call the first time after a load).
    // With no entry at the current row, or a file the player cannot open, the player is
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
    // reports, and stays closed: the reload that follows gives every call its whole length as
    // its selection again, and the operator picks the row to go on with it. A name the
    // file system refuses, one that exists already, one that would leave the calls folder (a
    // "/"), a description holding "»" or "µ", which the name could not give back, and a call a
    // recorder is writing rename nothing and are refused; a description that gives the name
    // the call has renames nothing and is no refusal.
    Renamed RenameCallFile(const QString &oldName, const QString &newDescription);
    // Deletes a call after asking the operator; refused, with a message, while a recording
    // runs or a call plays, and also when either cannot be read. True when the operator
    // confirmed, whether or not the file could then be deleted.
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
    // A description edited: the call is renamed, the list rebuilt, and the edited call, by its
    // name, becomes the current row; the player stays closed. A refused edit then says why.
    void CellEdited(int column);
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
    bool waitsInSpool(const QString &name) const { return m_waiting.contains(name); }
    // Whether a call file is being recorded, here or by another studio over the folder.
    bool beingRecorded(const QString &name) const;
    // Closes the player on a call that went from the folder and tells the operator.
    void openCallWent(const QString &name);
    // The name of the call file open in the player, without its folder; empty when nothing is
    // open, Mode cannot be read, or the file is not in the calls folder.
    QString openCallName() const;
    QMessageBox::StandardButton ask(const CallLogMessage &message);
    // The reload after every change of the calls folder.
    void rebuild();
    // Tells the operator, the first time, that a load left calls out.
    void tellNotShown(int notShown);
    // The index of the entry of a call file; none when it is not listed.
    std::optional<std::size_t> indexOfCall(const QString &name) const;

    const Hosts &m_hosts;
    CallLogContext m_context;
    CallList m_callList;
    qint16 m_sortKey = 0;
    CallListSorter m_sorter;
    // Whether a file lock taken here reaches every recorder over the folder.
    bool m_locksReach = true;
    // Where locks do not reach, what this program has seen of the other studios' leases. Asking
    // whether a call is being recorded adds to what was seen, which is no change of the log.
    mutable LeaseWatch m_leases;
    // Whether the operator has been told that the list leaves calls out: once a run is enough.
    bool m_notShownTold = false;
    // The calls of the last load that wait in the spool.
    QSet<QString> m_waiting;
};
