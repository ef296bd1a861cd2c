#include "app/transport/call_recorder.h"

#include "app/calllog/calls_folder.h"
#include "app/calllog/free_call_name.h"
#include "app/hosts/recorder.h"
#include "app/transport/colour.h"
#include "app/transport/format_seconds.h"
#include "app/transport/recorded_length.h"
#include "app/transport/start_refusal.h"
#include "app/transport/transport_hosts.h"
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"
#include "platform/mmtime/mm_time.h"
#include "platform/ole/dispatch_client.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

CallRecorder::CallRecorder(const TransportHosts &hosts) : m_hosts(hosts) {}

DispatchClient *CallRecorder::recorder() const
{
    return m_hosts.recorder ? m_hosts.recorder() : nullptr;
}

quint32 CallRecorder::milliseconds() const
{
    return m_hosts.milliseconds ? m_hosts.milliseconds() : mmtime::timeGetTime();
}

QDateTime CallRecorder::localTime() const
{
    return m_hosts.localTime ? m_hosts.localTime() : QDateTime::currentDateTime();
}

bool CallRecorder::Recording() const
{
    DispatchClient *tapevine = recorder();
    bool on = false;
    if (tapevine)
        transportStep("Recording", [&] {
            if (failed(tapevine->get(Tapevine1::Recording).toBool(&on)))
                on = false;
        });
    return on;
}

void CallRecorder::StartRecording()
{
    DispatchClient *tapevine = recorder();
    if (!tapevine) {
        StartFailure noRecorder;
        noRecorder.recorder = false;
        refuseStart(noRecorder, QString(), false);
        return;
    }
    if (Recording())
        return;
    // The recorder writes over what stands at its name: it gets one that nothing has.
    const QString folder = m_hosts.callsFolder;
    const QString path = folder + u'/' + freeCallStartName(folder, localTime());
    const QFileInfo before(path);
    const bool wasThere = before.exists() || before.isSymLink();
    transportStep("FileName", [&] { tapevine->put(Tapevine1::FileName, Variant::fromText(path)); });
    // The recorder says -1 when the call file is open for the audio, and 0 (or control error
    // 1005) when its device runs but the file could not be made.
    bool fileOpen = false;
    StartFailure failure;
    try {
        std::int32_t result = 0;
        fileOpen = succeeded(tapevine->call(Tapevine1::RecordStart).toI4(&result)) && result != 0;
    } catch (const AutomationError &e) {
        logSkippedStep(lcTransport, "RecordStart", e);
        failure.error = e.code();
        failure.description = e.description();
    }
    if (!Recording() || !fileOpen) {
        // Showing a recording without its file would have the operator trust a call that
        // reaches no file: the start failed, as for a device that does not open.
        if (Recording())
            transportStep("RecordStop", [&] { tapevine->call(Tapevine1::RecordStop); });
        refuseStart(failure, path, wasThere);
        return;
    }

    TransportPanel &panel = *m_hosts.panel;
    EnablePositionControls(panel, 0);
    // The call closed for the recording has gone from the player: its figures would be read
    // as the new call's.
    panel.lblTotal->setText(QString());
    panel.lblSelection->setText(QString());
    SetTransportMode(panel, QStringLiteral("RECORD"));
    RecordStartTime = milliseconds();
    m_hosts.tmrElapsed->start();
    panel.lblCurrent->setEnabled(true);
    panel.lblCurrentCaption->setEnabled(true);
    panel.lblCurrentCaption->setText(QStringLiteral("Record Time"));
    setBackColour(panel.lblCurrent, LightRed);
    std::int32_t bytesPerSecond = 0;
    transportStep("AvgBytesPerSec", [&] {
        if (failed(tapevine->get(Tapevine1::AvgBytesPerSec).toI4(&bytesPerSecond)))
            bytesPerSecond = 0;
    });
    m_inputWatch.start(panel, m_hosts.callsFolder,
                       quint32(std::max<std::int32_t>(bytesPerSecond, 0)), RecordStartTime);
}

// Says why, and takes away the file the failed start made, if it made one: an empty call in
// the list helps nobody. What stood at the name before is not the start's to remove.
void CallRecorder::refuseStart(StartFailure failure, const QString &path, bool wasThere)
{
    DispatchClient *tapevine = recorder();
    if (tapevine)
        transportStep("DiskFull", [&] {
            if (failed(tapevine->get(Tapevine1::DiskFull).toBool(&failure.diskFull)))
                failure.diskFull = false;
        });
    const QFileInfo file(path);
    if (!path.isEmpty() && !wasThere && (file.exists() || file.isSymLink()) &&
        !removeCallFile(file.path(), file.fileName()))
        qCWarning(lcTransport) << "cannot remove" << path
                               << "left by a start that failed:" << std::strerror(errno);
    const CallLogMessage message = startRefusal(failure, m_hosts.callsFolder);
    qCWarning(lcTransport).noquote() << message.text;
    (m_hosts.ask ? m_hosts.ask : messageBoxAsker(m_hosts.panel))(message);
}

void CallRecorder::tmrElapsedTick()
{
    m_hosts.panel->lblCurrent->setText(FormatRecordTime(milliseconds() - RecordStartTime));
    if (DispatchClient *tapevine = recorder())
        m_inputWatch.tick(*tapevine, milliseconds());
}

QString CallRecorder::StopRecording()
{
    // The meter and the input warning belong to the recording, whatever becomes of it.
    m_inputWatch.stop();
    DispatchClient *tapevine = recorder();
    if (!tapevine || !Recording())
        return QString();
    // The recorder returns once the file is closed with its final sizes, so it can be renamed
    // at once.
    transportStep("RecordStop", [&] { tapevine->call(Tapevine1::RecordStop); });
    RecordStopTime = milliseconds();
    std::int32_t missingMs = 0;
    transportStep("InputMissingMs", [&] {
        if (failed(tapevine->get(Tapevine1::InputMissingMs).toI4(&missingMs)))
            missingMs = 0;
    });
    const quint32 length = RecordStopTime - RecordStartTime;
    QString recorded;
    transportStep("rename", [&] {
        QString path;
        const HRESULT hr = tapevine->get(Tapevine1::FileName).toText(&path);
        if (failed(hr))
            throw AutomationError(hr, QStringLiteral("FileName read back no text"));
        const QFileInfo file(path);
        recorded = file.fileName();
        if (const std::optional<QString> finalName =
                giveCallFinalName(file.path(), recorded, lengthToName(path, length)))
            recorded = *finalName;
        else
            qCDebug(lcTransport) << "renaming" << path
                                 << "for its length refused:" << std::strerror(errno);
    });
    transportStep("FileName",
                  [&] { tapevine->put(Tapevine1::FileName, Variant::fromText(QString())); });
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
        m_hosts.ask ? m_hosts.ask
                    : messageBoxAsker(m_hosts.panel ? m_hosts.panel->window() : nullptr);
    ask(message);
}
