#include "app/calllog/call_log.h"

#include "app/accessibility/announcer.h"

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
#include <QInputDialog>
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
      m_library(CallLibraryPlace{m_context.callsFolder, m_context.listLimit, m_context.publisher}),
      m_model(m_library), m_leases(m_context.callsFolder), m_marks(m_context.callsFolder)
{
    // Before the model is shown afresh, so that its rows show the marks of the same load.
    connect(&m_library, &CallLibrary::aboutToChange, this, [this] { m_marks.load(); });
    m_model.setKeepMarks(&m_marks);
    // After the model, which shows the list afresh first.
    connect(&m_library, &CallLibrary::changed, this, &CallLog::listChanged);
    connect(&m_library, &CallLibrary::sorted, this, &CallLog::markSortedColumn);
    connect(&m_library, &CallLibrary::leftOut, this, &CallLog::tellNotShown);
    if (!m_context.ask)
        m_context.ask = messageBoxAsker(m_context.window);
    if (!m_context.tell)
        m_context.tell = messageBoxTeller(m_context.window);
    m_locksReach = !isSharedFileSystem(m_context.callsFolder);
}

void CallLog::connectGrid()
{
    CallGrid *grid = m_hosts.grid;
    grid->setRowSource(&m_model);
    // The operator's moves are requests to the library; the library's own changes of the
    // current call move the grid's row.
    connect(grid, &CallGrid::CellMoved, &m_library,
            [this, grid] { m_library.setCurrentRow(grid->CurrentRow()); });
    connect(&m_library, &CallLibrary::currentChanged, grid, [grid](int row) {
        if (grid->CurrentRow() != row)
            grid->setCurrentRow(row);
    });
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
    const CallList &calls = m_library.calls();
    if (row < 0 || std::size_t(row) >= calls.size())
        return nullptr;
    const QString &name = calls[std::size_t(row)].CallFileName;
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
    return m_library.filePath(name);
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

void CallLog::markSortedColumn(qint16 key)
{
    static const QString names[3] = {QStringLiteral("Description"), QStringLiteral("Date & Time"),
                                     QStringLiteral("Sec")};
    const QString marker = QString(DescriptionEnd) + u' ';
    for (int column = 0; column < 3; ++column) {
        programStep(lcCallLog, "Caption", [&] {
            m_hosts.grid->Column(column).setCaption(column == key ? marker + names[column]
                                                                  : names[column]);
        });
    }
}

void CallLog::listChanged()
{
    QHash<QString, QString> notes;
    const QString running = runningCallName();
    for (const QString &name : m_library.unfinished()) {
        // The call being recorded has no length yet: the 0 its start name gives is none.
        if (!running.isEmpty() && name == running)
            notes.insert(name, QString());
        // Another studio's recording: it has no length yet either, and cannot be opened.
        else if (beingRecorded(name))
            notes.insert(name, QStringLiteral("REC  "));
    }
    m_model.setSecondsNotes(std::move(notes));
    // Shown afresh, the grid has no current row: Ctrl+D, the selection buttons and the row menu
    // would act on nothing while a call is open.
    if (const std::optional<std::size_t> open = m_library.find(openCallName()))
        m_library.setCurrentRow(int(*open));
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
    m_library.confirmKeptSelection(*entry);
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
    // A call in the trash keeps its kept selection, so that a restored call has it again; it
    // goes when the trash lets go of the call.
    if (const int error = moveCallToTrash(m_context.callsFolder, fileName, now().date())) {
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
    CallList &calls = m_library.calls();
    if (const std::optional<std::size_t> i = m_library.find(open))
        openSelection = {calls[*i].SelectionStart, calls[*i].SelectionEnd};
    m_library.reload();
    const std::optional<std::size_t> openAt = m_library.find(open);
    if (openAt && openSelection) {
        calls[*openAt].SelectionStart = openSelection->first;
        calls[*openAt].SelectionEnd = openSelection->second;
    }
    if (const std::optional<std::size_t> row = m_library.find(currentName))
        m_library.setCurrentRow(int(*row));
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
        for (const CallEntry &entry : m_library.calls())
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
    const std::unique_ptr<QMenu> menu =
        makeCallRowMenu(!recording().value_or(true), m_marks.isKept(currentEntry()->CallFileName));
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
    case CallRowAction::Keep:
        ToggleKeepCurrentCall();
        break;
    case CallRowAction::Delete:
        DeleteCurrentCall();
        break;
    case CallRowAction::Restore:
        RestoreFromTrash();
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
    m_library.sort(qint16(column));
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

void CallLog::CellEdited(int, const QString &text)
{
    QString newDescription = trimSpaces(text);
    Renamed renamed;
    QString oldName;
    if (const CallEntry *entry = currentEntry()) {
        oldName = entry->CallFileName;
        // The cell of a kept call shows its mark, which is no part of the description.
        if (m_marks.isKept(oldName) && newDescription.endsWith(KeptMark))
            newDescription = trimSpaces(newDescription.chopped(KeptMark.size()));
        renamed = RenameCallFile(oldName, newDescription);
    }
    // By its name: another call whose description differs only in case would be highlighted
    // while the transport shows this one.
    m_library.showCall(renamed.callFileName);
    // Told once the list shows the old description again, at the edited row.
    if (renamed.refusal)
        ask(*renamed.refusal);
    else if (renamed.callFileName != oldName)
        if (const CallEntry *entry = currentEntry())
            // The rename closed the call: a listener who goes on with Play would hear nothing.
            announce(m_hosts.grid, QStringLiteral("Renamed to %1; pick the call to play it")
                                       .arg(entry->Description()));
}

void CallLog::KeyTyped(int charCode)
{
    constexpr int CtrlD = 4;
    if (charCode == CtrlD)
        DeleteCurrentCall();
}

void CallLog::DeleteCurrentCall()
{
    const int row = m_library.currentRow();
    const CallEntry *entry = currentEntry();
    if (!entry)
        return;
    // Copied: the question runs an event loop, and the list may be rebuilt meanwhile.
    const QString fileName = entry->CallFileName;
    const QString description = entry->Description();
    if (!DeleteCallFile(fileName, description))
        return;
    m_library.reload();
    // A deletion that failed was told in a box, and the call is listed still.
    if (!m_library.find(fileName))
        announce(m_hosts.grid, QStringLiteral("Deleted %1").arg(description));
    m_library.setCurrentRow(row);
    OpenSelectedCall();
}

// ---- keeping and the trash ----------------------------------------------------------------

void CallLog::ToggleKeepCurrentCall()
{
    const CallEntry *entry = currentEntry();
    if (!entry)
        return;
    const QString name = entry->CallFileName;
    const QString description = entry->Description();
    // As they are now: another studio may have marked calls since the list was loaded.
    m_marks.load();
    const bool kept = !m_marks.isKept(name);
    if (const std::optional<QString> why = m_marks.setKept(name, kept)) {
        ask(CallLogMessage{
            QMessageBox::Warning, QStringLiteral("Ondavox"),
            QStringLiteral("The call %1 could not be marked (%2).").arg(description, *why),
            QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    if (const std::optional<std::size_t> row = m_library.find(name))
        m_model.keepMarksChanged(*row);
    announce(
        m_hosts.grid,
        (kept ? QStringLiteral("Keeping %1") : QStringLiteral("Not keeping %1")).arg(description));
}

std::optional<int> CallLog::pickTrashed(const QStringList &calls)
{
    if (m_context.pickTrashed)
        return m_context.pickTrashed(calls);
    QInputDialog dialog(m_context.window);
    dialog.setWindowTitle(QStringLiteral("Restore from Trash"));
    dialog.setLabelText(QStringLiteral("&Calls in the trash:"));
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(calls);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const int picked = int(calls.indexOf(dialog.textValue()));
    return picked < 0 ? std::nullopt : std::optional<int>(picked);
}

void CallLog::RestoreFromTrash()
{
    const std::vector<TrashedCall> trashed = trashedCalls(m_context.callsFolder);
    if (trashed.empty()) {
        ask(CallLogMessage{QMessageBox::Information, QStringLiteral("Ondavox"),
                           QStringLiteral("The trash is empty."), QMessageBox::Ok,
                           QMessageBox::Ok});
        return;
    }
    const QLocale locale;
    QStringList offered;
    for (const TrashedCall &call : trashed) {
        const CallEntry entry = CallEntry::listed(call.name);
        offered << QStringLiteral("%1, %2, deleted %3")
                       .arg(entry.Description(), entry.DateText(),
                            locale.toString(call.trashed, QLocale::ShortFormat));
    }
    const std::optional<int> picked = pickTrashed(offered);
    if (!picked || *picked < 0 || std::size_t(*picked) >= trashed.size())
        return;
    const TrashedCall &call = trashed[std::size_t(*picked)];
    if (const int error = restoreCallFromTrash(m_context.callsFolder, call)) {
        qCDebug(lcCallLog) << "restoring" << call.name << "refused:" << std::strerror(error);
        const QString why = error == EEXIST
                                ? QStringLiteral("a call of that name is in the calls folder")
                                : QString::fromLocal8Bit(std::strerror(error));
        ask(CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                           QStringLiteral("The call %1 could not be restored (%2).")
                               .arg(CallEntry::listed(call.name).Description(), why),
                           QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    m_library.reload();
    m_library.showCall(call.name);
    announce(m_hosts.grid,
             QStringLiteral("Restored %1").arg(CallEntry::listed(call.name).Description()));
}

TrashPurge CallLog::EmptyTrash(int keepDays)
{
    // The lease of a call being recorded stays in the calls folder under its start name,
    // whichever folder the file is in now.
    const TrashPurge purge =
        purgeTrash(m_context.callsFolder, keepDays, now().date(), [this](const QString &name) {
            return !hasFinalName(name) && m_leases.live(name);
        });
    qCDebug(lcCallLog) << "emptying the trash removed" << purge.removed << "calls, held"
                       << purge.held << "back, failed on" << purge.failed;
    return purge;
}

int CallLog::AgeOutCalls(int afterDays)
{
    if (afterDays <= 0)
        return 0;
    m_marks.load();
    QStringList names;
    for (const CallEntry &entry : m_library.calls())
        if (!waitsInSpool(entry.CallFileName) && entry.CallFileName != openCallName())
            names << entry.CallFileName;
    const QStringList moved = ageOutCalls(m_context.callsFolder, names, afterDays, now(), m_marks);
    if (!moved.isEmpty())
        m_library.reload();
    return int(moved.size());
}
