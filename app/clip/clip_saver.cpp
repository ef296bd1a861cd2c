#include "app/clip/clip_saver.h"

#include "app/calllog/call_log.h"
#include "app/calllog/calls_folder.h"
#include "app/clip/clip_dialog.h"
#include "app/clip/clip_file.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/hosts/recorder.h"
#include "app/transport/format_seconds.h"
#include "platform/ole/automation_error.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClipSaver, "ondavox.clip.saver", QtInfoMsg)

namespace {

const QString RecordingRefusal =
    QStringLiteral("A clip cannot be saved while recording is in progress.");
const QString NoSelectionRefusal =
    QStringLiteral("There is no selection to save as a clip. Open a call and select part of it: "
                   "drag along the slider with Shift held, or use Set Start and Set End.");

} // namespace

ClipSaver::ClipSaver(ClipHosts hosts, QObject *parent) : QObject(parent), m_hosts(std::move(hosts))
{
    if (!m_hosts.ask)
        m_hosts.ask = messageBoxAsker(m_hosts.window);
    if (!m_hosts.chooseLevelling)
        m_hosts.chooseLevelling =
            [window = m_hosts.window](const QString &seconds,
                                      const QString &description) -> std::optional<bool> {
            ClipDialog dialog(seconds, description, window);
            if (dialog.exec() != QDialog::Accepted)
                return std::nullopt;
            return dialog.levelled();
        };
    if (!m_hosts.now)
        m_hosts.now = [] { return QDateTime::currentDateTime(); };
}

bool ClipSaver::recording() const
{
    DispatchClient *recorder = m_hosts.recorder ? m_hosts.recorder() : nullptr;
    if (!recorder)
        return false;
    try {
        bool on = true;
        if (failed(recorder->get(Tapevine1::Recording).toBool(&on)))
            return true;
        return on;
    } catch (const AutomationError &error) {
        qCDebug(lcClipSaver) << "Recording cannot be read:" << error.description();
        return true;
    }
}

void ClipSaver::refuse(const QString &text)
{
    m_hosts.ask(CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"), text,
                               QMessageBox::Ok, QMessageBox::Ok});
}

void ClipSaver::SaveCurrentRowAsClip()
{
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    const CallEntry *entry = m_hosts.callLog->currentEntry();
    if (entry && m_hosts.player->mode() >= MCI1::ModeStopped &&
        m_hosts.player->fileName() != CallFilePath(m_hosts.programFolder, entry->CallFileName))
        m_hosts.callLog->OpenSelectedCall();
    SaveSelectionAsClip();
}

void ClipSaver::SaveSelectionAsClip()
{
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    // The selection is that of the call the player has open, which is the current row's.
    const CallEntry *entry = m_hosts.callLog->currentEntry();
    const QString callPath =
        entry ? CallFilePath(m_hosts.programFolder, entry->CallFileName) : QString();
    if (!entry || m_hosts.player->mode() < MCI1::ModeStopped ||
        m_hosts.player->fileName() != callPath || entry->SelectionEnd <= entry->SelectionStart) {
        refuse(NoSelectionRefusal);
        return;
    }

    clip::ClipRequest request;
    request.folder = CallsFolder(m_hosts.programFolder);
    request.callPath = callPath;
    request.startMs = entry->SelectionStart;
    request.endMs = std::min(entry->SelectionEnd, m_hosts.player->mediaLength());
    request.description = entry->Description;
    const QString clipDescription = (entry->Description + QStringLiteral(" clip")).trimmed();
    const std::optional<bool> level =
        m_hosts.chooseLevelling(FormatSeconds(request.endMs - request.startMs), clipDescription);
    if (!level)
        return;
    request.level = *level;
    request.savedAt = m_hosts.now();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const clip::ClipOutcome saved = clip::writeClip(request);
    QApplication::restoreOverrideCursor();
    if (saved.name.isEmpty()) {
        m_hosts.ask(
            CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                           QStringLiteral("The clip could not be saved: %1.").arg(saved.error),
                           QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    qCDebug(lcClipSaver) << "saved" << saved.name << saved.frames << "frames, gain" << saved.gain;

    // Listed as every change of the folder is, and made the current call.
    CallLog &log = *m_hosts.callLog;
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
