/*
 * Takes the selection of the open call from the first checks to a listed and opened clip. Both
 * menu entries end in SaveSelectionAsClip(), which asks for the levelling, writes the clip while
 * the window waits, then reloads the list. Messages, the levelling choice and the clock are
 * functions in the context, filled with defaults where the caller left them unset. The hosts are
 * held by reference and have to outlive the saver.
 */
#include "app/clip/clip_saver.h"

#include "app/log_categories.h"

#include "app/calllog/call_log.h"
#include "app/clip/clip_dialog.h"
#include "app/clip/clip_file.h"
#include "app/format_seconds.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/hosts/recorder.h"

#include <QApplication>

namespace {

const QString RecordingRefusal =
    QStringLiteral("A clip cannot be saved while recording is in progress.");
const QString NoSelectionRefusal =
    QStringLiteral("There is no selection to save as a clip. Open a call and select part of it: "
                   "drag along the slider with Shift held, or use Set Start and Set End.");

} // namespace

ClipSaver::ClipSaver(const Hosts &hosts, ClipContext context, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_context(std::move(context))
{
    if (!m_context.ask)
        m_context.ask = messageBoxAsker(m_context.window);
    if (!m_context.chooseLevelling)
        m_context.chooseLevelling =
            [window = m_context.window](const QString &seconds,
                                        const QString &description) -> std::optional<bool> {
            ClipDialog dialog(seconds, description, window);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.levelled();
        };
    if (!m_context.now)
        m_context.now = [] { return QDateTime::currentDateTime(); };
}

bool ClipSaver::recording() const
{
    return m_hosts.recorder && m_hosts.recorder->recording().value_or(true);
}

bool ClipSaver::playerHasACall() const
{
    return m_hosts.player->mode().value_or(PlayerMode::NotOpen) != PlayerMode::NotOpen;
}

void ClipSaver::refuse(const QString &text)
{
    m_context.ask(CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"), text,
                                 QMessageBox::Ok, QMessageBox::Ok});
}

void ClipSaver::SaveCurrentRowAsClip()
{
    // Checked here as well as in SaveSelectionAsClip(), so that no other call is opened in the
    // player while one records.
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    const CallEntry *entry = m_context.callLog->currentEntry();
    // With no call open in the player nothing is opened here, and SaveSelectionAsClip() then
    // refuses.
    if (entry && playerHasACall() &&
        m_hosts.player->fileName() != callFilePath(entry->CallFileName))
        m_context.callLog->OpenSelectedCall();
    SaveSelectionAsClip();
}

void ClipSaver::SaveSelectionAsClip()
{
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    // The selection is that of the call the player has open, which is the current row's.
    const CallEntry *entry = m_context.callLog->currentEntry();
    const QString callPath = entry ? callFilePath(entry->CallFileName) : QString();
    // The current row may differ from the call in the player, so the paths are compared. An empty
    // or reversed selection is refused too.
    if (!entry || !playerHasACall() || m_hosts.player->fileName() != callPath ||
        entry->SelectionEnd <= entry->SelectionStart) {
        refuse(NoSelectionRefusal);
        return;
    }

    clip::ClipRequest request;
    request.folder = m_context.callsFolder;
    request.callPath = callPath;
    request.startMs = entry->SelectionStart;
    request.endMs = std::min(entry->SelectionEnd, m_hosts.player->mediaLength());
    request.description = entry->Description();
    // For the dialog only; the file's name is built from the plain description by clipName().
    // Trimming turns " clip" into "clip" for a call without a description.
    const QString clipDescription = (entry->Description() + QStringLiteral(" clip")).trimmed();
    const std::optional<bool> level =
        m_context.chooseLevelling(FormatSeconds(request.endMs - request.startMs), clipDescription);
    if (!level)
        return;
    request.level = *level;
    // Read after the dialog has closed, so the stamp is the moment of saving and not of asking.
    request.savedAt = m_context.now();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const clip::ClipOutcome saved = clip::writeClip(request);
    QApplication::restoreOverrideCursor();
    if (saved.name.isEmpty()) {
        m_context.ask(
            CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                           QStringLiteral("The clip could not be saved: %1.").arg(saved.error),
                           QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    qCDebug(lcClip) << "saved" << saved.name << saved.frames << "frames, gain" << saved.gain;

    // Listed as every change of the folder is, and made the current call.
    CallLog &log = *m_context.callLog;
    // Loading, sorting and filling come before the search, because the index found in the list is
    // used as the grid's row.
    log.LoadCallList();
    log.SortCallList(log.SortKey());
    log.FillCallGrid();
    const CallList &list = log.callList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].CallFileName == saved.name) {
            m_hosts.grid->setCurrentRow(int(i));
            log.OpenSelectedCall();
            return;
        }
    }
}
