#include "app/transport/call_recorder.h"

#include "app/calllog/calls_folder.h"
#include "app/calllog/free_call_name.h"
#include "app/format_seconds.h"
#include "app/hosts/hosts.h"
#include "app/hosts/recorder.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/recorded_length.h"
#include "app/transport/start_refusal.h"
#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"
#include "platform/mmtime/mm_time.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

CallRecorder::CallRecorder(const Hosts &hosts, const TransportContext &context)
    : m_hosts(hosts), m_context(context)
{
}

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
        refuseStart(noRecorder, QString(), false);
        return;
    }
    if (Recording())
        return;
    // The recorder writes over what stands at its name: it gets one that nothing has.
    const QString folder = m_context.callsFolder;
    const QString path = folder + u'/' + freeCallStartName(folder, localTime());
    const QFileInfo before(path);
    const bool wasThere = before.exists() || before.isSymLink();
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
        refuseStart(failure, path, wasThere);
        return;
    }

    TransportPanel &panel = *m_context.panel;
    panel.showRecordingStarted();
    RecordStartTime = milliseconds();
    m_context.tmrElapsed->start();
    const std::int32_t bytesPerSecond = tapevine->avgBytesPerSec().value_or(0);
    m_inputWatch.start(panel, m_context.callsFolder,
                       quint32(std::max<std::int32_t>(bytesPerSecond, 0)), RecordStartTime);
}

// Says why, and takes away the file the failed start made, if it made one: an empty call in
// the list helps nobody. What stood at the name before is not the start's to remove.
void CallRecorder::refuseStart(StartFailure failure, const QString &path, bool wasThere)
{
    if (RecorderHost *tapevine = recorder())
        failure.diskFull = tapevine->diskFull().value_or(false);
    const QFileInfo file(path);
    if (!path.isEmpty() && !wasThere && (file.exists() || file.isSymLink()) &&
        !removeCallFile(file.path(), file.fileName()))
        qCWarning(lcTransport) << "cannot remove" << path
                               << "left by a start that failed:" << std::strerror(errno);
    const CallLogMessage message = startRefusal(failure, m_context.callsFolder);
    qCWarning(lcTransport).noquote() << message.text;
    (m_context.ask ? m_context.ask : messageBoxAsker(m_context.panel))(message);
}

void CallRecorder::tmrElapsedTick()
{
    m_context.panel->showRecordTime(milliseconds() - RecordStartTime);
    if (RecorderHost *tapevine = recorder())
        m_inputWatch.tick(*tapevine, milliseconds());
}

QString CallRecorder::StopRecording()
{
    // The meter and the input warning belong to the recording, whatever becomes of it.
    m_inputWatch.stop();
    RecorderHost *tapevine = recorder();
    if (!tapevine || !Recording())
        return QString();
    // The recorder returns once the file is closed with its final sizes, so it can be renamed
    // at once.
    programStep(lcTransport, "RecordStop", [&] { tapevine->recordStop(); });
    RecordStopTime = milliseconds();
    const std::int32_t missingMs = tapevine->inputMissingMs().value_or(0);
    const quint32 length = RecordStopTime - RecordStartTime;
    QString recorded;
    if (const std::optional<QString> path = tapevine->fileName()) {
        const QFileInfo file(*path);
        recorded = file.fileName();
        if (const std::optional<QString> finalName =
                giveCallFinalName(file.path(), recorded, lengthToName(*path, length)))
            recorded = *finalName;
        else
            qCDebug(lcTransport) << "renaming" << *path
                                 << "for its length refused:" << std::strerror(errno);
    }
    programStep(lcTransport, "FileName", [&] { tapevine->setFileName(QString()); });
    if (missingMs > 0)
        tellMissingInput(missingMs);
    return recorded;
}

// Once the call has its final name: a call with a stretch of silence where the caller was
// speaking must not be taken for a complete one.
void CallRecorder::tellMissingInput(std::int32_t ms) const
{
    const CallLogMessage message{
        QMessageBox::Information, QStringLiteral("Ondavox"),
        QStringLiteral("Input was missing for %1 seconds of this call; the time is kept as "
                       "silence.")
            .arg(FormatSeconds(ms)),
        QMessageBox::Ok, QMessageBox::Ok};
    const CallLogAsker ask =
        m_context.ask ? m_context.ask
                      : messageBoxAsker(m_context.panel ? m_context.panel->window() : nullptr);
    ask(message);
}
