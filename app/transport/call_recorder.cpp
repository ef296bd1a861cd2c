#include "app/transport/call_recorder.h"

#include "app/calllog/call_lease.h"
#include "app/calllog/call_publisher.h"
#include "app/calllog/call_spool.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/free_call_name.h"
#include "app/calllog/shared_folder.h"
#include "app/format_seconds.h"
#include "app/hosts/hosts.h"
#include "app/hosts/recorder.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/recorded_length.h"
#include "app/transport/start_refusal.h"
#include "app/transport/tell_operator.h"
#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"
#include "platform/mmtime/mm_time.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

CallRecorder::CallRecorder(const Hosts &hosts, const TransportContext &context)
    : m_hosts(hosts), m_context(context)
{
    m_inputWatch.setDiskLowBegan([this] {
        if (!m_context.callLog)
            return;
        QWidget *window = m_context.panel ? m_context.panel->window() : nullptr;
        offerRoom(*m_context.callLog,
                  m_context.offerRoom ? m_context.offerRoom : roomBoxAsker(window), window);
    });
}

CallRecorder::~CallRecorder() = default;

RecorderHost *CallRecorder::recorder() const
{
    return m_hosts.recorder;
}

quint32 CallRecorder::milliseconds() const
{
    return m_context.milliseconds ? m_context.milliseconds() : mmtime::timeGetTime();
}

QDateTime CallRecorder::localTime() const
{
    return m_context.localTime ? m_context.localTime() : QDateTime::currentDateTime();
}

bool CallRecorder::Recording() const
{
    RecorderHost *tapevine = recorder();
    return tapevine && tapevine->recording().value_or(false);
}

void CallRecorder::StartRecording()
{
    RecorderHost *tapevine = recorder();
    if (!tapevine) {
        StartFailure noRecorder;
        noRecorder.recorder = false;
        refuseStart(noRecorder, QString());
        return;
    }
    if (Recording())
        return;
    // The recorder writes over what stands at its name: it is pointed only at the empty file
    // this program has just made under a name nobody held, here or in another studio. For a
    // shared folder that file only holds the name there; the recorder writes into this
    // studio's spool, so a share that drops under the call takes none of it.
    const QString folder = m_context.callsFolder;
    const bool spooled = m_context.spoolCalls && m_context.publisher;
    QString recordInto = folder;
    if (spooled) {
        const CallSpool &spool = m_context.publisher->spool();
        if (const std::optional<QString> problem = spool.make()) {
            StartFailure failure;
            failure.spoolProblem = *problem;
            refuseStart(failure, QString());
            return;
        }
        recordInto = spool.folder();
    }
    ClaimedStartName claim =
        claimCallStartName(folder, localTime(), spooled ? recordInto : QString());
    bool nameHeld = true;
    if (spooled && claim.name.isEmpty()) {
        // The share is away: the call is recorded all the same, under a name free in the
        // spool, and takes a free final name in the folder when it is published.
        qCWarning(lcTransport) << "cannot hold a start name in" << folder << ":"
                               << std::strerror(claim.error)
                               << "- the call is recorded on this studio's disk";
        claim = claimCallStartName(recordInto, localTime());
        nameHeld = false;
    }
    if (claim.name.isEmpty()) {
        qCWarning(lcTransport) << "cannot make a call file in" << folder << ":"
                               << std::strerror(claim.error);
        StartFailure failure;
        failure.claimError = claim.error;
        refuseStart(failure, QString());
        return;
    }
    m_spooled = spooled;
    m_startName = nameHeld ? claim.name : QString();
    if (spooled && nameHeld)
        takeLease(folder, claim.name);
    const QString path = recordInto + u'/' + claim.name;
    programStep(lcTransport, "FileName", [&] { tapevine->setFileName(path); });
    // The recorder says -1 when the call file is open for the audio, and 0 (or control error
    // 1005) when its device runs but the file could not be made.
    bool fileOpen = false;
    StartFailure failure;
    try {
        fileOpen = tapevine->recordStart();
    } catch (const AutomationError &e) {
        logSkippedStep(lcTransport, "RecordStart", e);
        failure.error = e.code();
        failure.description = e.description();
    }
    if (!Recording() || !fileOpen) {
        // Showing a recording without its file would have the operator trust a call that
        // reaches no file: the start failed, as for a device that does not open.
        if (Recording())
            programStep(lcTransport, "RecordStop", [&] { tapevine->recordStop(); });
        refuseStart(failure, path);
        return;
    }
    m_heldCall.hold(path);

    TransportPanel &panel = *m_context.panel;
    panel.showRecordingStarted();
    m_startedAt = milliseconds();
    m_context.tmrElapsed->start();
    const std::int32_t bytesPerSecond = tapevine->avgBytesPerSec().value_or(0);
    m_inputWatch.start(panel, recordInto, folder, spooled,
                       quint32(std::max<std::int32_t>(bytesPerSecond, 0)), m_startedAt);
}

// Other studios count the call as being recorded for as long as its lease changes; a call
// without one is safe all the same, since its audio is in the spool, but shows there as a call
// cut off.
void CallRecorder::takeLease(const QString &folder, const QString &startName)
{
    CallLease::Taken taken = CallLease::take(folder, startName);
    if (!taken.lease)
        qCWarning(lcTransport) << "cannot keep the lease of" << startName << "in" << folder << ":"
                               << std::strerror(taken.error)
                               << "- other studios may take the call for one cut off";
    m_lease = std::move(taken.lease);
}

// Lets go of the name held in a shared folder for a spooled call, and of its lease: the call
// itself is in the spool, and goes to the folder under its final name.
void CallRecorder::letGoOfSharedName()
{
    const bool spooled = m_spooled;
    m_spooled = false;
    if (!spooled || m_startName.isEmpty()) {
        m_startName.clear();
        return;
    }
    const QString folder = m_context.callsFolder;
    // A share that went leaves its mount point behind, where the name is not found either.
    const bool letGo =
        removeCallFile(folder, m_startName) || (errno == ENOENT && isSharedFileSystem(folder));
    if (!letGo) {
        qCWarning(lcTransport) << "cannot remove the name" << m_startName << "held in" << folder
                               << ":" << std::strerror(errno) << "- it goes once the share is back";
        // Its lease, which cannot be removed either, goes with it then.
        if (m_context.publisher)
            m_context.publisher->letGoOfNameLater(m_startName);
    }
    // The name goes before the lease, so that no other studio sees the name without it.
    m_lease.reset();
    m_startName.clear();
}

// Says why, and takes away the file the start claimed: an empty call in the list helps nobody.
void CallRecorder::refuseStart(StartFailure failure, const QString &path)
{
    if (RecorderHost *tapevine = recorder())
        failure.diskFull = tapevine->diskFull().value_or(false);
    const QFileInfo file(path);
    if (!path.isEmpty() && (file.exists() || file.isSymLink()) &&
        !removeCallFile(file.path(), file.fileName()))
        qCWarning(lcTransport) << "cannot remove" << path
                               << "left by a start that failed:" << std::strerror(errno);
    letGoOfSharedName();
    const CallLogMessage message = startRefusal(failure, m_context.callsFolder);
    qCWarning(lcTransport).noquote() << message.text;
    tellOperator(m_context, message);
}

void CallRecorder::tmrElapsedTick()
{
    m_context.panel->showRecordTime(recordTime());
    if (RecorderHost *tapevine = recorder())
        m_inputWatch.tick(*tapevine, milliseconds());
}

EndedCall CallRecorder::StopRecording()
{
    // The meter and the input warning belong to the recording, whatever becomes of it.
    m_inputWatch.stop();
    RecorderHost *tapevine = recorder();
    if (!tapevine || !Recording())
        return {};
    // The recorder returns once the file is closed with its final sizes, so it can be renamed
    // at once.
    programStep(lcTransport, "RecordStop", [&] { tapevine->recordStop(); });
    m_stoppedAt = milliseconds();
    const std::int32_t missingMs = tapevine->inputMissingMs().value_or(0);
    const quint32 length = m_stoppedAt - m_startedAt;
    EndedCall ended;
    QString &recorded = ended.name;
    if (const std::optional<QString> path = tapevine->fileName()) {
        const QFileInfo file(*path);
        recorded = file.fileName();
        const quint32 preRoll = quint32(std::max(tapevine->preRollMs().value_or(0), 0));
        const quint32 named = lengthToName(*path, length, preRoll);
        // What the file holds beyond the clock came before Record, as much as the pre-roll asked:
        // the input may not have been open that long.
        ended.lengthMs = named;
        ended.leadInMs = std::min(preRoll, named > length ? named - length : 0);
        if (m_spooled) {
            recorded = m_context.publisher->publishRecorded(recorded, named);
            letGoOfSharedName();
        } else if (const std::optional<QString> finalName =
                       giveCallFinalName(file.path(), recorded, named)) {
            recorded = *finalName;
        } else {
            recorded = keepUnnamedCall(*path, named, errno, ended.notices);
        }
    }
    m_heldCall.release();
    programStep(lcTransport, "FileName", [&] { tapevine->setFileName(QString()); });
    if (missingMs > 0)
        ended.notices.push_back(missingInputNotice(missingMs));
    return ended;
}

// The call could not be given its final name. Its audio is kept whatever the reason: where its
// file is still there it stays under its start name, and the operator is told why; where the
// folder went with it, what the recorder wrote is still reachable through the held file and is
// saved beside the settings.
QString CallRecorder::keepUnnamedCall(const QString &path, quint32 named, int error,
                                      std::vector<CallLogMessage> &notices)
{
    const QFileInfo file(path);
    const QString shownFolder = QDir::toNativeSeparators(file.path());
    qCWarning(lcTransport) << "renaming" << path
                           << "for its length refused:" << std::strerror(error);
    if (error != ENOENT && error != ESTALE && error != ENOTDIR) {
        notices.push_back(transportNotice(
            QStringLiteral("The call was kept as \"%1\" in the calls folder %2, but "
                           "it could not be given its length there (%3).")
                .arg(file.fileName(), shownFolder, QString::fromLocal8Bit(std::strerror(error)))));
        return file.fileName();
    }
    // Into the spool, where the publisher gives it its final name and takes it to the calls
    // folder once that is back.
    const CallSpool spoolOfFolder =
        m_context.publisher ? m_context.publisher->spool() : CallSpool(m_context.callsFolder);
    const QString spool = spoolOfFolder.folder();
    if (const std::optional<QString> problem = spoolOfFolder.make())
        qCWarning(lcTransport).noquote() << "cannot make the spool:" << *problem;
    const QString saved = m_heldCall.saveTo(spool, file.fileName());
    if (saved.isEmpty()) {
        notices.push_back(transportNotice(
            QStringLiteral("The calls folder %1 was gone when the call ended, and the "
                           "call could not be saved anywhere else.")
                .arg(shownFolder),
            QMessageBox::Warning));
        return QString();
    }
    QString waitingName = file.fileName();
    if (m_context.publisher)
        waitingName = m_context.publisher->publishRecorded(file.fileName(), named);
    notices.push_back(
        transportNotice(QStringLiteral("The calls folder %1 was gone when the call ended. The call "
                                       "is safe on this studio's disk in %2, and goes to the calls "
                                       "folder by itself once it is back.")
                            .arg(shownFolder, QDir::toNativeSeparators(spool))));
    return waitingName;
}

// Once the call has its final name: a call with a stretch of silence where the caller was
// speaking must not be taken for a complete one.
CallLogMessage CallRecorder::missingInputNotice(std::int32_t ms)
{
    return transportNotice(QStringLiteral("Input was missing for %1 seconds of this call; the "
                                          "time is kept as silence.")
                               .arg(FormatSeconds(ms)));
}
