#include "app/calllog/call_log.h"

#include "app/log_categories.h"

#include "app/calllog/call_file_drag.h"
#include "app/calllog/call_file_name.h"
#include "app/calllog/call_row_menu.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/column_texts.h"
#include "app/calllog/format_call_date.h"
#include "app/calllog/rename_refusal.h"
#include "app/calllog/reused_text.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/hosts/recorder.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "platform/ole/automation_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

CallLogMessage deleteQuestion(const QString &shownDescription)
{
    return CallLogMessage{QMessageBox::Question, QStringLiteral("Confirm Log Delete"),
                          QStringLiteral("Are you sure you want to permanently delete ") +
                              shownDescription + u'?',
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
}

} // namespace

CallLog::CallLog(const Hosts &hosts, CallLogContext context, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_context(std::move(context))
{
    if (!m_context.ask)
        m_context.ask = messageBoxAsker(m_context.window);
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
    if (!hasFinalName(name) && recording().value_or(true))
        return nullptr;
    return callFileMimeData(CallFilePath(m_context.programFolder, name));
}

// ---- the list ----------------------------------------------------------------------------

void CallLog::LoadCallList()
{
    // The entries of the last load are written over, in their texts' storage: a full folder is
    // loaded after every change, and making and freeing four texts a call would cost more than
    // the listing itself.
    const CallDateFormatter dates;
    std::size_t count = 0;
    listCallFiles(CallsFolder(m_context.programFolder), [&](QStringView name) {
        if (isTooShort(name))
            return;
        if (count == m_callList.size())
            m_callList.emplace_back();
        CallEntry &entry = m_callList[count++];
        const CallFileParts parts = parseCallFileParts(name);
        assignText(entry.Description, parts.Description.value_or(QStringView()));
        const std::optional<QStringView> stamp = parts.Stamp ? parts.Stamp : startNameStamp(name);
        assignText(entry.Stamp, stamp.value_or(QStringView()));
        entry.LengthMs = parts.LengthMs.value_or(0);
        if (hasCallDate(entry.Stamp))
            dates.formatInto(entry.DateText, entry.Stamp);
        else
            entry.DateText.truncate(0);
        entry.SelectionStart = 0;
        entry.SelectionEnd = -1;
        assignText(entry.CallFileName, name);
    });
    m_callList.resize(count);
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
    const QLocale locale;
    const QString running = runningCallName();
    QString seconds;
    for (const CallEntry &entry : m_callList) {
        // The call being recorded has no length yet: the 0 its start name gives is none.
        seconds.truncate(0);
        if (running.isEmpty() || entry.CallFileName != running) {
            seconds = callLengthText(entry.LengthMs, locale);
        }
        // Cell by cell, as a name may hold a TAB: it stays in the description's cell.
        grid.AddRow({entry.Description, entry.DateText, seconds});
    }
    // Emptied, the grid has no current row: Ctrl+D, the selection buttons and the row menu
    // would act on nothing while a call is open.
    if (const std::optional<std::size_t> open = indexOfCall(openCallName()))
        grid.setCurrentRow(int(*open));
}

void CallLog::OpenSelectedCall()
{
    MediaPlayer &player = *m_hosts.player;
    programStep(lcCallLog, "Close", [&] { player.setCommand(QStringLiteral("Close")); });
    CallEntry *entry = currentEntry();
    if (entry) {
        player.setFileName(CallFilePath(m_context.programFolder, entry->CallFileName));
        programStep(lcCallLog, "Open", [&] { player.setCommand(QStringLiteral("Open")); });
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
    emit callOpened(OpenedCall{length, entry->SelectionStart, entry->SelectionEnd});
}

// ---- renaming and deleting ---------------------------------------------------------------

CallLog::Renamed CallLog::RenameCallFile(const QString &oldName, const QString &newDescription)
{
    // While a call records the player has nothing open, and the transport shows the
    // recording: only a call the player lets go of changes what it shows.
    const bool wasOpen =
        m_hosts.player->mode().value_or(PlayerMode::NotOpen) != PlayerMode::NotOpen;
    programStep(lcCallLog, "close", [&] { m_hosts.player->setCommand(QStringLiteral("close")); });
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
    const QString newName = CallEditedName(oldName, newDescription);
    // Spaces added at the ends give the name the call has: nothing to rename, nothing refused.
    if (newName == oldName)
        return Renamed{oldName, std::nullopt};
    if (!renameCallFile(CallsFolder(m_context.programFolder), oldName, newName)) {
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
    if (ask(deleteQuestion(shownDescription)) != QMessageBox::Yes)
        return false;
    programStep(lcCallLog, "Close", [&] { m_hosts.player->setCommand(QStringLiteral("Close")); });
    emit playerClosed();
    if (!removeCallFile(CallsFolder(m_context.programFolder), fileName))
        qCDebug(lcCallLog) << "deleting" << fileName << "failed:" << std::strerror(errno);
    return true;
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
    const QString folder = CallsFolder(m_context.programFolder) + u'/';
    return path.startsWith(folder) ? path.sliced(folder.size()) : QString();
}

QString CallLog::openCallName() const
{
    const std::optional<PlayerMode> mode = m_hosts.player->mode();
    if (!mode || *mode == PlayerMode::NotOpen)
        return QString();
    const QString folder = CallsFolder(m_context.programFolder) + u'/';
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
        QGuiApplication::clipboard()->setText(
            CallFilePath(m_context.programFolder, entry->CallFileName));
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
