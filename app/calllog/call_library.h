#pragma once

#include "app/calllog/call_entry.h"
#include "app/calllog/call_list_sort.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/kept_selections.h"
#include "platform/files/system_result.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <optional>

class CallPublisher;

// The index of the entry of a call file in a list; none when it is not listed, or for no name.
std::optional<std::size_t> findCall(const CallList &calls, const QString &name);

// A calls folder's list as a load reads it, before a library holds it: the folder's calls in
// the order of a sort, those still under a start name, and how many the limit left out.
struct ListedCalls
{
    CallList calls;
    QStringList unfinished;
    int leftOut = 0;
    // The column sorted by; none for an empty list, which a sort leaves as it is.
    std::optional<qint16> sortKey;
    // The selections kept with the calls, as they were when the list was read.
    KeptSelectionMap kept;
};

// Lists and sorts the calls of a folder as CallLibrary::reload() does, the spool's calls apart:
// plain work on texts and the folder, for any thread, so that the first list can be read while
// the GUI thread shows the splash.
ListedCalls readCallList(const QString &folder, int limit, qint16 sortKey);

// Where the call library reads its calls from.
struct CallLibraryPlace
{
    QString callsFolder;
    // How many calls the list holds at most; of a folder with more, the newest (listCallFiles).
    int listLimit = MaxListedNames;
    // The calls recorded here that wait in this studio's spool for the calls folder: listed with
    // the folder's. Unset: none.
    const CallPublisher *publisher = nullptr;
};

// The calls of the calls folder in the order the grid shows them, the column they were sorted
// by, and the current call: the one owner of each. The grid is a view of it (CallListModel),
// and what acts on "the current call" asks it here. Every change of the list is told by
// aboutToChange() and changed(), between which the list may be written over; a change of the
// current call by currentChanged().
class CallLibrary : public QObject
{
    Q_OBJECT
public:
    explicit CallLibrary(CallLibraryPlace place, QObject *parent = nullptr);

    const CallList &calls() const { return m_calls; }
    // The selections of the entries are the player's and the selection buttons', written in
    // place; the names, lengths and order are the library's alone.
    CallList &calls() { return m_calls; }
    // The column the list was last sorted by: 0 description, 1 date and time, 2 length.
    qint16 sortKey() const { return m_sortKey; }
    // Whether a listed call waits in the spool rather than being in the calls folder.
    bool waitsInSpool(const QString &name) const { return m_waiting.contains(name); }
    // The listed calls still under a start name (no "µ" and length after the stamp): the ones a
    // recorder may be writing.
    const QStringList &unfinished() const { return m_unfinished; }

    // Reads the list from the calls folder again, sorted by the last sort key; no call is
    // current afterwards. A name that yields no value for a field leaves it empty (0 for the
    // length), and every entry has no selection yet but the one kept with its call. Of a folder
    // with more calls than the list holds, the newest by their stamp are listed, and leftOut()
    // tells how many are not.
    void reload();
    // Takes a list read of the calls folder (readCallList()) as reload() takes the one it
    // reads: no call current, the sort and what was left out told. A call waiting in the spool
    // that the list does not hold makes it a reload, so that the spool's calls are sorted in as
    // a reload sorts them.
    void adopt(ListedCalls listed);
    // Sorts the list by a column (1 date and time, 2 length, anything else the description
    // without regard to case), with no second key: equal entries end in the order the
    // quicksort leaves them; no call is current afterwards. An empty list is left as it is, its
    // sort key too. sorted() tells the key used.
    void sort(qint16 key);
    // Reloads, and makes the call of that name current; false, the current call left as the
    // reload and those who follow it made it, when it is not listed.
    bool showCall(const QString &name);
    // The index of the entry of a call file; none when it is not listed.
    std::optional<std::size_t> find(const QString &name) const { return findCall(m_calls, name); }

    // Whether any listed call keeps a selection.
    bool anyKept() const;
    // Where a listed call's file is: in the calls folder, or in the spool while it waits there.
    QString filePath(const QString &name) const;

    // Keeps a selection with the call of that name, in the calls folder, where every studio
    // that lists the folder finds it after its next reload, and a restart here too; a rename
    // keeps it, a deletion drops it (forgetSelection). The listed entry takes it as well, and
    // selectionChanged() tells its row. Not for a call under its start name (EINVAL).
    files::SystemDone keepSelection(const QString &name, qint32 start, qint32 end);
    // Keeps no selection with the call of that name any longer: after a reload it has the
    // whole call selected again. The entry keeps its selection for now.
    files::SystemDone forgetSelection(const QString &name);
    // For an entry whose selection the load took from the folder, before its call is opened:
    // the selection kept for this very file (a file of the same stamp and length but another
    // content, brought in from elsewhere, has none), or none, the entry then back to a whole
    // call. Reads the head of the file.
    void confirmKeptSelection(CallEntry &entry);

    // The row of the current call, -1 for none.
    int currentRow() const { return m_current; }
    // The current call; null for none.
    CallEntry *current();
    // Makes a row's call current: a row past the last the last, a negative one (or any of an
    // empty list) none.
    void setCurrentRow(int row);

signals:
    void aboutToChange();
    void changed();
    void sorted(qint16 key);
    // A reload left this many older calls out of the list.
    void leftOut(int notShown);
    void currentChanged(int row);
    // Whether a row's call keeps a selection, or which, changed.
    void selectionChanged(int row);

private:
    // Reads the folder into the list, written over in place; returns how many it left out.
    int load();
    // Lists the spool's waiting calls the folder's list does not hold.
    void addWaitingCalls();
    // Whether every call waiting in the spool is in a list.
    bool holdsWaitingCalls(const CallList &calls) const;
    void sortInPlace(qint16 key);
    // Reads the selections kept with the calls, for the load to give them to the entries.
    void readKeptSelections();

    CallLibraryPlace m_place;
    CallList m_calls;
    qint16 m_sortKey = 0;
    CallListSorter m_sorter;
    int m_current = -1;
    // The calls of the last load that wait in the spool.
    QSet<QString> m_waiting;
    QStringList m_unfinished;
    KeptSelections m_kept;
    // What the last load listed of the kept selections, with what was kept here since.
    KeptSelectionMap m_keptMap;
};
