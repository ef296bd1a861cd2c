/*
 * Takes the operator from a selection in the open call to a clip in the call list. The public
 * slots check that a save is possible and ask how to level, start() runs the writing on a pool
 * thread, and finished() tells the outcome back on this object's thread. The two sides share only
 * the future in m_watcher: progress and the result come one way, cancelling goes the other.
 * m_progress marks a save as under way, from start() until finished() drops it.
 */
#include "app/clip/clip_saver.h"

#include "app/log_categories.h"

#include "app/calllog/call_log.h"
#include "app/calllog/calls_folder.h"
#include "app/clip/clip_dialog.h"
#include "app/clip/clip_file.h"
#include "app/format_seconds.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/hosts/recorder.h"

#include <QFile>
#include <QProgressDialog>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>

namespace {

const QString RecordingRefusal =
    QStringLiteral("A clip cannot be saved while recording is in progress.");
const QString BusyRefusal = QStringLiteral("A clip is being saved. Wait for it, or cancel it.");
const QString NoSelectionRefusal =
    QStringLiteral("There is no selection to save as a clip. Open a call and select part of it: "
                   "drag along the slider with Shift held, or use Set Start and Set End.");

} // namespace

// Each hook left unset gets its default here, so the other methods call them without a check. The
// watcher is connected before start() gives it a future, so no signal of a save is missed.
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
    if (!m_context.handOver)
        m_context.handOver = ReadHandOver;
    connect(&m_watcher, &QFutureWatcher<Saved>::finished, this, &ClipSaver::finished);
    connect(&m_watcher, &QFutureWatcher<Saved>::progressValueChanged, this, [this](int percent) {
        // A percentage still queued may arrive when finished() has already dropped the dialog.
        if (m_progress)
            m_progress->setValue(percent);
    });
}

ClipSaver::~ClipSaver()
{
    // Disconnected first, so that nothing more is delivered to an object being destroyed.
    // Cancelling only raises a flag and does not wait; the worker may outlive this object, which
    // it can because it works on its own copies.
    m_watcher.disconnect(this);
    m_watcher.cancel();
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
    // Both refusals are repeated from SaveSelectionAsClip() because they must come before the
    // opening below: a refused save leaves the player on the call it has.
    if (saving()) {
        refuse(BusyRefusal);
        return;
    }
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    const CallEntry *entry = m_context.callLog->currentEntry();
    // With no call open in the player nothing is opened here, and SaveSelectionAsClip() then
    // refuses for want of a selection.
    if (entry && playerHasACall() &&
        m_hosts.player->fileName() != callFilePath(entry->CallFileName))
        m_context.callLog->OpenSelectedCall();
    SaveSelectionAsClip();
}

void ClipSaver::SaveSelectionAsClip()
{
    if (saving()) {
        refuse(BusyRefusal);
        return;
    }
    if (recording()) {
        refuse(RecordingRefusal);
        return;
    }
    // The selection is that of the call the player has open, which is the current row's.
    const CallEntry *entry = m_context.callLog->currentEntry();
    const QString callPath = entry ? callFilePath(entry->CallFileName) : QString();
    // The null test stands first because the later ones read through entry. The paths must match,
    // or the row's stretch would be cut while the player has another call open. A selection of no
    // length is refused as well.
    if (!entry || !playerHasACall() || m_hosts.player->fileName() != callPath ||
        entry->SelectionEnd <= entry->SelectionStart) {
        refuse(NoSelectionRefusal);
        return;
    }

    clip::ClipRequest request;
    request.folder = m_context.callsFolder;
    request.callPath = callPath;
    request.startMs = entry->SelectionStart;
    // Held to the call's length, so the dialog shows what can be had: 2000 to 9000 in a call of
    // 8500 ms is offered as 6500 ms.
    request.endMs = std::min(entry->SelectionEnd, m_hosts.player->mediaLength());
    request.description = entry->Description();
    // Only for the dialog: the request carries the plain description, and writeClip adds the "
    // clip" itself. Trimming makes an empty description read "clip" without a leading space.
    const QString clipDescription = (entry->Description() + QStringLiteral(" clip")).trimmed();
    // Everything needed from entry is read by now. The default dialog runs an event loop in which
    // the call list may change, so entry is not to be used after this call.
    const std::optional<bool> level =
        m_context.chooseLevelling(FormatSeconds(request.endMs - request.startMs), clipDescription);
    if (!level)
        return;
    request.level = *level;
    // Taken after the choice, so time spent in the dialog does not count in the stamp.
    request.savedAt = m_context.now();

    start(request, m_context.handOver());
}

// Creating the dialog is what makes saving() true, so it comes before the work is launched.
void ClipSaver::start(const clip::ClipRequest &request, const HandOverSetting &handOver)
{
    m_progress = std::make_unique<QProgressDialog>(m_context.window);
    QProgressDialog &progress = *m_progress;
    progress.setObjectName(QStringLiteral("dlgClipProgress"));
    progress.setWindowTitle(QStringLiteral("Ondavox"));
    progress.setLabelText(QStringLiteral("Saving the clip..."));
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    // Neither modal nor taking the keyboard: the window's keys and buttons stay the operator's,
    // and the next call can be recorded at once. A second clip is refused meanwhile.
    progress.setWindowModality(Qt::NonModal);
    progress.setAttribute(Qt::WA_ShowWithoutActivating);
    progress.setRange(0, 100);
    progress.setMinimumDuration(ProgressAfterMs);
    progress.setValue(0);
    // Cancel only asks. The worker notices at its next progress call, and m_progress stays until
    // finished(), so another clip is refused until the worker is done.
    connect(&progress, &QProgressDialog::canceled, this, [this] { m_watcher.cancel(); });

    // The worker captures nothing and is handed copies of the request and the setting, so it never
    // touches this object or its widgets.
    m_watcher.setFuture(QtConcurrent::run(
        [](QPromise<Saved> &promise, const clip::ClipRequest &request,
           const HandOverSetting &handOver) {
            promise.setProgressRange(0, 100);
            // Shares of the bar by passes over the selection: measured and written, or written
            // only, then the copy's one.
            const int clipPasses = request.level ? 2 : 1;
            const int passes = clipPasses + (handOver.on() ? 1 : 0);
            // Makes the progress callback for one part of the save: before is the passes already
            // done, these the passes the part covers. Levelled and with a copy there are 3 passes:
            // half of the clip's work shows (0 + 2 × 0.5) / 3 = 33 percent, half of the copy's (2
            // + 0.5) / 3 = 83.
            const auto told = [&](int before, int these) {
                return [&promise, before, these, passes](qint64 done, qint64 total) {
                    promise.setProgressValue(
                        int((before * total + these * done) * 100 / (passes * total)));
                    // False makes the writer stop, which is how Cancel reaches it.
                    return !promise.isCanceled();
                };
            };
            Saved saved{clip::writeClip(request, told(0, clipPasses)), std::nullopt};
            if (!saved.clip.name.isEmpty() && handOver.on())
                saved.handOver =
                    clip::writeHandOver(request.folder, saved.clip.name, saved.clip.facts, handOver,
                                        told(clipPasses, 1));
            // Both names are kept aside because saved is moved from below, and the clean-up still
            // needs them.
            const QString name = saved.clip.name;
            const QString copy = saved.handOver ? saved.handOver->name : QString();
            // Cancelled after it was named, the clip is told to no one, and goes again, with
            // its copy.
            if (promise.addResult(std::move(saved)))
                return;
            if (!name.isEmpty() && !removeCallFile(request.folder, name))
                qCWarning(lcClip) << "the clip" << name << "saved after Cancel stays:"
                                  << QString::fromLocal8Bit(std::strerror(errno));
            if (!copy.isEmpty() && !QFile::remove(handOver.folder + u'/' + copy))
                qCWarning(lcClip) << "the copy" << copy << "written after Cancel stays";
        },
        request, handOver));
}

void ClipSaver::finished()
{
    // Dropped before any message is shown, so the progress window is not left standing behind it
    // and saving() is false again.
    m_progress.reset();
    // A cancelled save gives no outcome, and has taken its file away.
    if (m_watcher.future().resultCount() == 0) {
        qCDebug(lcClip) << "the clip was cancelled";
        return;
    }
    // Held as a copy: while a message is open another save may start and put a new future in the
    // watcher.
    const Saved result = m_watcher.result();
    const clip::ClipOutcome &saved = result.clip;
    if (saved.name.isEmpty()) {
        m_context.ask(
            CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                           QStringLiteral("The clip could not be saved: %1.").arg(saved.error),
                           QMessageBox::Ok, QMessageBox::Ok});
        return;
    }
    qCDebug(lcClip) << "saved" << saved.name << saved.frames << "frames, gain" << saved.gain;
    // Listed before the copy's failure is told, as the clip stands without its copy. An unset
    // handOver means no copy was wanted, one with an empty name that it failed.
    showSaved(saved.name);
    if (result.handOver && result.handOver->name.isEmpty())
        m_context.ask(CallLogMessage{
            QMessageBox::Warning, QStringLiteral("Ondavox"),
            QStringLiteral("The clip was saved, but its copy for the playout system could not "
                           "be written: %1.")
                .arg(result.handOver->error),
            QMessageBox::Ok, QMessageBox::Ok});
}

// Recording is asked about again here because it may have begun while the clip was being written.
void ClipSaver::showSaved(const QString &name)
{
    CallLog &log = *m_context.callLog;
    // The player is the recording's until Stop: the clip is listed as any new call of the
    // folder is, and the current row stays.
    if (recording()) {
        log.FollowFolder();
        return;
    }
    // Listed as every change of the folder is, and made the current call.
    if (log.library().showCall(name))
        log.OpenSelectedCall();
}
