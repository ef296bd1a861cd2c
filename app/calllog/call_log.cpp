#include "app/calllog/call_log.h"

#include "app/calllog/call_publisher.h"

#include "app/calllog/call_file_drag.h"
#include "app/calllog/call_file_name.h"
#include "app/calllog/call_row_menu.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/column_texts.h"
#include "app/calllog/format_call_date.h"
#include "app/calllog/rename_refusal.h"
#include "app/calllog/reused_text.h"
#include "app/calllog/shared_folder.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/hosts/recorder.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "platform/ole/automation_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Names of 9 characters or fewer, spaces at the ends not counted, are no call names.
bool isTooShort(QStringView name)
{
    return trimmedSpaces(name).size() <= 9;
}

const CallLogMessage RecordingRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while recording is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};
const CallLogMessage PlaybackRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while Playback is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};

const CallLogMessage RecordedElsewhereRefusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("This call is being recorded; it can be deleted once the recording has "
                   "stopped."),
    QMessageBox::Ok, QMessageBox::Ok};

// A description edit in progress would be lost with the rows; the follow-up waits this long and
// looks again.
constexpr int FollowRetryMs = 500;

// The grid's cell editor lies on its view's viewport, and nothing else does.
bool editorOpen(const QTableView &view)
{
    const QList<QWidget *> children =
        view.viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget *w) { return w->isVisible(); });
}

// A call waiting in the spool is this studio's until the calls folder takes it: changing it
// there would be changing it behind the publisher's back.
const QString WaitingRefusalReason =
    QStringLiteral("The call is still on this studio's disk, waiting for the calls folder; it can "
                   "be renamed or deleted once it is there.");
const CallLogMessage WaitingRefusal{QMessageBox::Information, QStringLiteral("Ondavox"),
                                    WaitingRefusalReason, QMessageBox::Ok, QMessageBox::Ok};

CallLogMessage deleteQuestion(const QString &shownDescription)
{
    return CallLogMessage{QMessageBox::Question, QStringLiteral("Confirm Log Delete"),
                          QStringLiteral("Are you sure you want to permanently delete ") +
                              shownDescription + u'?',
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
}

} // namespace

CallLog::CallLog(const Hosts &hosts, CallLogContext context, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_context(std::move(context)),
      m_leases(m_context.callsFolder)
{
    if (!m_context.ask)
        m_context.ask = messageBoxAsker(m_context.window);
    if (!m_context.tell)
        m_context.tell = messageBoxTeller(m_context.window);
    m_locksReach = !isSharedFileSystem(m_context.callsFolder);
}

CallEntry *CallLog::currentEntry()
{
    const int row = m_hosts.grid->CurrentRow();
    if (row < 0 || std::size_t(row) >= m_callList.size())
        return nullptr;
    return &m_callList[std::size_t(row)];
}

void CallLog::connectGrid()
{
    CallGrid *grid = m_hosts.grid;
    connect(grid, &CallGrid::RowChosen, this, &CallLog::RowChosen);
    connect(grid, &CallGrid::HeaderClicked, this, &CallLog::HeaderClicked);
    connect(grid, &CallGrid::CellMoved, this, &CallLog::CellMoved);
    connect(grid, &CallGrid::CellEdited, this, &CallLog::CellEdited);
    connect(grid, &CallGrid::KeyTyped, this, &CallLog::KeyTyped);
    connect(grid, &CallGrid::CurrentRowClicked, this, &CallLog::CurrentRowClicked);
    connect(grid, &CallGrid::RowMenuRequested, this, &CallLog::RowMenuRequested);
    // The grid may outlive the call log as the main window comes down.
    grid->setRowDragData([log = QPointer<const CallLog>(this)](int row) {
        return log ? log->callDragData(row) : nullptr;
    });
}

std::unique_ptr<QMimeData> CallLog::callDragData(int row) const
{
    if (row < 0 || std::size_t(row) >= m_callList.size())
        return nullptr;
    const QString &name = m_callList[std::size_t(row)].CallFileName;
    // A call under its start name while the recorder runs is the file being written: its sizes
    // are not final and it grows with every buffer, so a copy dropped elsewhere now would be
    // cut off. Recording unreadable, it may be that file all the same.
    if (!hasFinalName(name) && (recording().value_or(true) || beingRecorded(name)))
        return nullptr;
    return callFileMimeData(callFilePath(name));
}

// ---- the list ----------------------------------------------------------------------------

QString CallLog::callFilePath(const QString &name) const
{
    if (m_context.publisher && waitsInSpool(name))
        return m_context.publisher->spool().filePath(name);
    return m_context.callsFolder + u'/' + name;
}

void CallLog::LoadCallList()
{
    // The entries of the last load are written over, in their names' storage: a full folder is
    // loaded after every change, and making and freeing a text a call would cost more than the
    // listing itself.
    std::size_t count = 0;
    const int notShown = listCallFiles(
        m_context.callsFolder,
        [&](QStringView name) {
            if (isTooShort(name))
                return;
            if (count == m_callList.size())
                m_callList.emplace_back();
            CallEntry &entry = m_callList[count++];
            entry.LengthMs = parseCallFileParts(name).LengthMs.value_or(0);
            entry.SelectionStart = 0;
            entry.SelectionEnd = -1;
            assignText(entry.CallFileName, name);
        },
        m_context.listLimit);
    m_callList.resize(count);
    // A call waiting in the spool is listed beside the folder's, until the folder holds it.
    m_waiting.clear();
    if (m_context.publisher)
        for (const WaitingCall &waiting : m_context.publisher->waitingCalls()) {
            if (std::any_of(m_callList.begin(), m_callList.end(),
                            [&](const CallEntry &e) { return e.CallFileName == waiting.name; }))
                continue;
            CallEntry &entry = m_callList.emplace_back();
            entry.LengthMs = parseCallFileParts(waiting.name).LengthMs.value_or(0);
            entry.SelectionStart = 0;
            entry.SelectionEnd = -1;
            entry.CallFileName = waiting.name;
            m_waiting.insert(waiting.name);
        }
    // A list that shrank much gives back what it no longer needs.
    if (m_callList.capacity() > 2 * count + 1024)
        m_callList.shrink_to_fit();
    if (notShown > 0)
        tellNotShown(notShown);
}

void CallLog::tellNotShown(int notShown)
{
    qCDebug(lcCallLog) << "the list leaves" << notShown << "older calls out";
    if (m_notShownTold)
        return;
    m_notShownTold = true;
    const QLocale locale;
    const QString text =
        QStringLiteral("The calls folder holds more calls than the list shows. It shows the "
                       "newest %1 by the time they were recorded; %2 not shown.")
            .arg(locale.toString(m_context.listLimit),
                 notShown == 1
                     ? QStringLiteral("1 older call is")
                     : QStringLiteral("%1 older calls are").arg(locale.toString(notShown)));
    qCInfo(lcCallLog).noquote() << text;
    // A note rather than a question: the list is usable as it is. It is shown once the handler
    // that loaded the list is done, and at start-up once the window is up.
    QTimer::singleShot(0, this, [this, text] {
        m_context.tell(CallLogMessage{QMessageBox::Information, QStringLiteral("Ondavox"), text,
                                      QMessageBox::Ok, QMessageBox::Ok});
    });
}

void CallLog::SortCallList(qint16 key)
{
    if (m_callList.empty())
        return;
    const qint16 used = key == 1 || key == 2 ? key : 0;
    m_sorter.sort(m_callList, used);
    m_sortKey = used;

    static const QString names[3] = {QStringLiteral("Description"), QStringLiteral("Date & Time"),
                                     QStringLiteral("Sec")};
    const QString marker = QString(DescriptionEnd) + u' ';
    for (int column = 0; column < 3; ++column) {
        programStep(lcCallLog, "Caption", [&] {
            m_hosts.grid->Column(column).setCaption(column == used ? marker + names[column]
                                                                   : names[column]);
        });
    }
}

void CallLog::FillCallGrid()
{
    CallGrid &grid = *m_hosts.grid;
    grid.RemoveAllRows();
    grid.Refresh();
    // The grid asks for the cells of the rows it shows, and the list holds what they are made
    // of: a second copy of a full folder's texts in the grid would cost more memory than the
    // list. Every load and sort is followed by a fill, so row i is entry i until the next one.
    // What only the fill knows is kept for it: the calls with no length to show yet.
    struct Cells
    {
        CallDateFormatter dates;
        QLocale locale;
        std::vector<std::pair<std::size_t, QString>> seconds;
    };
    auto cells = std::make_shared<Cells>();
    const QString running = runningCallName();
    for (std::size_t i = 0; i < m_callList.size(); ++i) {
        const QString &name = m_callList[i].CallFileName;
        if (hasFinalName(name))
            continue;
        // The call being recorded has no length yet: the 0 its start name gives is none.
        if (!running.isEmpty() && name == running)
            cells->seconds.emplace_back(i, QString());
        // Another studio's recording: it has no length yet either, and cannot be opened.
        else if (beingRecorded(name))
            cells->seconds.emplace_back(i, QStringLiteral("REC  "));
    }
    grid.setRows(int(m_callList.size()),
                 [log = QPointer<const CallLog>(this), cells](int row, int column) -> QString {
                     if (!log || row < 0 || std::size_t(row) >= log->m_callList.size())
                         return QString();
                     const CallEntry &entry = log->m_callList[std::size_t(row)];
                     switch (column) {
                     case 0:
                         // A name may hold a TAB: it stays in the description's cell.
                         return entry.Description();
                     case 1: {
                         const QStringView stamp = entry.stampView();
                         const QString date =
                             hasCallDate(stamp) ? cells->dates.format(stamp) : QString();
                         // Told in the row itself: the call is here, but not yet where the
                         // other studios see it.
                         return log->waitsInSpool(entry.CallFileName)
                                    ? date + QStringLiteral(" (waiting for the calls folder)")
                                    : date;
                     }
                     case 2: {
                         const auto special = std::find_if(
                             cells->seconds.begin(), cells->seconds.end(),
                             [row](const auto &s) { return s.first == std::size_t(row); });
                         return special != cells->seconds.end()
                                    ? special->second
                                    : callLengthText(entry.LengthMs, cells->locale);
                     }
                     default:
                         return QString();
                     }
                 });
    // Emptied, the grid has no current row: Ctrl+D, the selection buttons and the row menu
    // would act on nothing while a call is open.
    if (const std::optional<std::size_t> open = indexOfCall(openCallName()))
        grid.setCurrentRow(int(*open));
}

void CallLog::OpenSelectedCall()
{
    MediaPlayerHost &player = *m_hosts.player;
    programStep(lcCallLog, "Close", [&] { player.command(PlayerCommand::Close); });
    CallEntry *entry = currentEntry();
    // A call another studio is recording is not complete yet: it would play as it was when
    // opened, and its length would be wrong.
    if (entry && beingRecorded(entry->CallFileName))
        entry = nullptr;
    if (entry) {
        player.setFileName(callFilePath(entry->CallFileName));
        programStep(lcCallLog, "Open", [&] { player.command(PlayerCommand::Open); });
    }
    const std::optional<PlayerMode> mode = m_hosts.player->mode();
    if (!entry || !mode || *mode == PlayerMode::NotOpen) {
        emit playerClosed();
        return;
    }
    const int length = player.mediaLength();
    // The whole call is selected the first time it is opened after a load; a call shorter
    // than nothing has nothing to select.
    if (entry->SelectionEnd == -1)
        entry->SelectionEnd = std::max(length, 0);
    emit callOpened(
        OpenedCall{length, entry->SelectionStart, entry->SelectionEnd, player.fileName()});
}

// ---- renaming and deleting ---------------------------------------------------------------

CallLog::Renamed CallLog::RenameCallFile(const QString &oldName, const QString &newDescription)
{
    // While a call records the player has nothing open, and the transport shows the
    // recording: only a call the player lets go of changes what it shows.
    const bool wasOpen =
        m_hosts.player->mode().value_or(PlayerMode::NotOpen) != PlayerMode::NotOpen;
    programStep(lcCallLog, "Close", [&] { m_hosts.player->command(PlayerCommand::Close); });
    if (wasOpen)
        emit playerClosed();
    const auto refused = [&](const QString &reason) {
        qCDebug(lcCallLog) << "renaming" << oldName << "for" << newDescription
                           << "refused:" << reason;
        return Renamed{oldName, renameRefusal(reason)};
    };
    if (!fitsCallFileName(newDescription))
        return refused(separatorInDescription());
    if (newDescription.contains(u'/'))
        return refused(slashInDescription());
    if (beingRecorded(oldName))
        return refused(renameFailureReason(EBUSY));
    if (waitsInSpool(oldName))
        return refused(WaitingRefusalReason);
    const QString newName = CallEditedName(oldName, newDescription);
    // Spaces added at the ends give the name the call has: nothing to rename, nothing refused.
    if (newName == oldName)
        return Renamed{oldName, std::nullopt};
    if (!renameCallFile(m_context.callsFolder, oldName, newName)) {
        const int error = errno;
        qCDebug(lcCallLog) << "renaming" << oldName << "to" << newName
                           << "failed:" << std::strerror(error);
        return refused(renameFailureReason(error));
    }
    return Renamed{newName, std::nullopt};
}

bool CallLog::DeleteCallFile(const QString &fileName, const QString &shownDescription)
{
    if (recording().value_or(true)) {
        ask(RecordingRefusal);
        return false;
    }
    const std::optional<PlayerMode> mode = m_hosts.player->mode();
    if (!mode || *mode == PlayerMode::Playing) {
        ask(PlaybackRefusal);
        return false;
    }
    // Where locks reach, the deletion itself refuses the file a recorder holds (EBUSY); a
    // recorder elsewhere is seen only by its lease, and is told before the question.
    if (!m_locksReach && beingRecorded(fileName)) {
        ask(RecordedElsewhereRefusal);
        return false;
    }
    if (waitsInSpool(fileName)) {
        ask(WaitingRefusal);
        return false;
    }
    if (ask(deleteQuestion(shownDescription)) != QMessageBox::Yes)
        return false;
    programStep(lcCallLog, "Close", [&] { m_hosts.player->command(PlayerCommand::Close); });
    emit playerClosed();
    // Answered Yes, a call that stays must not look deleted: the operator is told why.
    if (!removeCallFile(m_context.callsFolder, fileName)) {
        const int error = errno;
        qCWarning(lcCallLog) << "deleting" << fileName << "failed:" << std::strerror(error);
        // An SMB server refuses to delete a file another studio has open, playing it.
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        QString text;
        if (m_locksReach && error == EBUSY)
            // The deletion itself found the recorder's lock on it.
            text = QStringLiteral("The call %1 is being recorded; it can be deleted once the "
                                  "recording has stopped.")
                       .arg(shownDescription);
        else if (!m_locksReach && (error == EBUSY || error == EACCES || error == EPERM))
            text = QStringLiteral("The call %1 could not be deleted (%2). Another studio may have "
                                  "it open.")
                       .arg(shownDescription, why);
        else
            text =
                QStringLiteral("The call %1 could not be deleted (%2).").arg(shownDescription, why);
        ask(CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"), text, QMessageBox::Ok,
                           QMessageBox::Ok});
    }
    return true;
}

bool CallLog::beingRecorded(const QString &name) const
{
    return callBeingRecorded(m_context.callsFolder, name, m_locksReach ? nullptr : &m_leases);
}

std::optional<bool> CallLog::recording() const
{
    return m_hosts.recorder ? m_hosts.recorder->recording() : std::nullopt;
}

QString CallLog::runningCallName() const
{
    if (!recording().value_or(false))
        return QString();
    const QString path = m_hosts.recorder->fileName().value_or(QString());
    // Recorded into the spool, the call holds its start name in the calls folder all the same.
    for (const QString &folder :
         {m_context.callsFolder + u'/',
          m_context.publisher ? m_context.publisher->spool().folder() + u'/' : QString()})
        if (!folder.isEmpty() && path.startsWith(folder))
            return path.sliced(folder.size());
    return QString();
}

QString CallLog::openCallName() const
{
    const std::optional<PlayerMode> mode = m_hosts.player->mode();
    if (!mode || *mode == PlayerMode::NotOpen)
        return QString();
    const QString folder = m_context.callsFolder + u'/';
    const QString &path = m_hosts.player->fileName();
    return path.startsWith(folder) ? path.sliced(folder.size()) : QString();
}

QMessageBox::StandardButton CallLog::ask(const CallLogMessage &message)
{
    return m_context.ask(message);
}

// ---- the grid's notifications ------------------------------------------------------------

void CallLog::rebuild()
{
    LoadCallList();
    SortCallList(m_sortKey);
    FillCallGrid();
}

void CallLog::FollowFolder()
{
    CallGrid &grid = *m_hosts.grid;
    if (editorOpen(*grid.view())) {
        QTimer::singleShot(FollowRetryMs, this, &CallLog::FollowFolder);
        return;
    }
    const CallEntry *current = currentEntry();
    const QString currentName = current ? current->CallFileName : QString();
    const QString open = openCallName();
    std::optional<std::pair<qint32, qint32>> openSelection;
    if (const std::optional<std::size_t> i = indexOfCall(open))
        openSelection = {m_callList[*i].SelectionStart, m_callList[*i].SelectionEnd};
    rebuild();
    const std::optional<std::size_t> openAt = indexOfCall(open);
    if (openAt && openSelection) {
        m_callList[*openAt].SelectionStart = openSelection->first;
        m_callList[*openAt].SelectionEnd = openSelection->second;
    }
    if (const std::optional<std::size_t> row = indexOfCall(currentName))
        grid.setCurrentRow(int(*row));
    if (!open.isEmpty() && !openAt)
        openCallWent(open);
}

void CallLog::openCallWent(const QString &name)
{
    programStep(lcCallLog, "Close", [&] { m_hosts.player->command(PlayerCommand::Close); });
    emit playerClosed();
    // Renamed, the call keeps its stamp and length behind the first "»".
    const qsizetype tailAt = name.indexOf(DescriptionEnd);
    const QString tail = tailAt >= 0 ? trimSpaces(name.sliced(tailAt)) : QString();
    const CallEntry *renamed = nullptr;
    if (!tail.isEmpty())
        for (const CallEntry &entry : m_callList)
            if (entry.CallFileName.endsWith(tail)) {
                renamed = &entry;
                break;
            }
    const QString was = parseCallFileParts(name).Description.value_or(QStringView()).toString();
    const QString text =
        !renamed ? QStringLiteral("The call \"%1\" was deleted from the calls folder, by another "
                                  "studio or by hand. Its playback has stopped.")
                       .arg(was)
                 : QStringLiteral("The call \"%1\" was renamed \"%2\" by another studio. Its "
                                  "playback has stopped; pick it again to play it.")
                       .arg(was, renamed->Description());
    qCInfo(lcCallLog).noquote() << text;
    ask(CallLogMessage{QMessageBox::Information, QStringLiteral("Ondavox"), text, QMessageBox::Ok,
                       QMessageBox::Ok});
}

void CallLog::RowChosen()
{
    // Opening a call now would give the stopped look while the recorder goes on, and the
    // recording could then only be discarded; the pick waits for the recording to end.
    if (recording().value_or(false))
        return;
    OpenSelectedCall();
}

void CallLog::CurrentRowClicked()
{
    // Picked again while its call is open, it stays as it is: opening it again would stop a
    // playback and lose the position.
    const CallEntry *entry = currentEntry();
    if (entry && entry->CallFileName != openCallName())
        RowChosen();
}

void CallLog::RowMenuRequested(QPoint globalPos)
{
    if (!currentEntry())
        return;
    const std::unique_ptr<QMenu> menu = makeCallRowMenu(!recording().value_or(true));
    QAction *picked =
        m_context.showMenu ? m_context.showMenu(*menu, globalPos) : menu->exec(globalPos);
    // The action runs once the menu has closed: the deletion's question runs an event loop
    // of its own.
    const std::optional<CallRowAction> action = callRowAction(picked);
    if (!action)
        return;
    switch (*action) {
    case CallRowAction::Play:
        PlayCurrentCall();
        break;
    case CallRowAction::SaveClip:
        emit clipRequested();
        break;
    case CallRowAction::Rename:
        m_hosts.grid->EditDescription();
        break;
    case CallRowAction::Delete:
        DeleteCurrentCall();
        break;
    case CallRowAction::CopyPath:
        CopyCurrentCallPath();
        break;
    }
}

void CallLog::PlayCurrentCall()
{
    const CallEntry *entry = currentEntry();
    if (!entry || recording().value_or(true))
        return;
    if (entry->CallFileName != openCallName())
        OpenSelectedCall();
    // Through the button, enabled or not, exactly as a click on it.
    emit playRequested();
}

void CallLog::CopyCurrentCallPath()
{
    if (const CallEntry *entry = currentEntry())
        QGuiApplication::clipboard()->setText(callFilePath(entry->CallFileName));
}

void CallLog::HeaderClicked(int column)
{
    SortCallList(qint16(column));
    FillCallGrid();
}

void CallLog::CellMoved(int, int)
{
    CallGrid &grid = *m_hosts.grid;
    grid.setDescriptionSwitch(true);
    grid.setOtherColumnSwitch(false);
    grid.Refresh();
    if (grid.CurrentColumn() > 0) {
        grid.setDescriptionSwitch(false);
        grid.setOtherColumnSwitch(true);
    }
}

void CallLog::CellEdited(int)
{
    CallGrid &grid = *m_hosts.grid;
    QString newDescription;
    programStep(lcCallLog, "Text", [&] { newDescription = trimSpaces(grid.Column(0).Text()); });
    Renamed renamed;
    if (const CallEntry *entry = currentEntry())
        renamed = RenameCallFile(entry->CallFileName, newDescription);
    rebuild();
    // By its name: another call whose description differs only in case would be highlighted
    // while the transport shows this one.
    if (const std::optional<std::size_t> row = indexOfCall(renamed.callFileName))
        grid.setCurrentRow(int(*row));
    // Told once the list shows the old description again, at the edited row.
    if (renamed.refusal)
        ask(*renamed.refusal);
}

std::optional<std::size_t> CallLog::indexOfCall(const QString &name) const
{
    if (name.isEmpty())
        return std::nullopt;
    for (std::size_t i = 0; i < m_callList.size(); ++i) {
        if (m_callList[i].CallFileName == name)
            return i;
    }
    return std::nullopt;
}

void CallLog::KeyTyped(int charCode)
{
    constexpr int CtrlD = 4;
    if (charCode == CtrlD)
        DeleteCurrentCall();
}

void CallLog::DeleteCurrentCall()
{
    CallGrid &grid = *m_hosts.grid;
    const int row = grid.CurrentRow();
    const CallEntry *entry = currentEntry();
    if (!entry)
        return;
    // Copied: the question runs an event loop, and the list may be rebuilt meanwhile.
    const QString fileName = entry->CallFileName;
    QString shown;
    programStep(lcCallLog, "Text", [&] { shown = grid.Column(0).Text(); });
    if (!DeleteCallFile(fileName, shown))
        return;
    rebuild();
    grid.setCurrentRow(row);
    OpenSelectedCall();
}
