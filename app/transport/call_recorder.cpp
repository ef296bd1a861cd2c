#include "app/transport/call_recorder.h"

#include "app/calllog/calls_folder.h"
#include "app/calllog/free_call_name.h"
#include "app/hosts/recorder.h"
#include "app/transport/colour.h"
#include "app/transport/format_seconds.h"
#include "app/transport/transport_hosts.h"
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"
#include "platform/mmtime/mm_time.h"
#include "platform/ole/dispatch_client.h"

#include <QFileInfo>
#include <QTimer>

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
    if (!tapevine || Recording())
        return;
    // The recorder writes over what stands at its name: it gets one that nothing has.
    const QString folder = CallsFolder(m_hosts.programFolder);
    const QString path = folder + u'/' + freeCallStartName(folder, localTime());
    transportStep("FileName", [&] { tapevine->put(Tapevine1::FileName, Variant::fromText(path)); });
    // The recorder says -1 when the call file is open for the audio, and 0 (or control error
    // 1005) when its device runs but the file could not be made.
    bool fileOpen = false;
    transportStep("RecordStart", [&] {
        std::int32_t result = 0;
        fileOpen = succeeded(tapevine->call(Tapevine1::RecordStart).toI4(&result)) && result != 0;
    });
    if (!Recording())
        return;
    if (!fileOpen) {
        // Showing a recording now would have the operator trust a call that reaches no file.
        // The start failed, as for a device that does not open.
        transportStep("RecordStop", [&] { tapevine->call(Tapevine1::RecordStop); });
        return;
    }

    TransportPanel &panel = *m_hosts.panel;
    EnablePositionControls(panel, 0);
    SetTransportMode(panel, QStringLiteral("RECORD"));
    RecordStartTime = milliseconds();
    m_hosts.tmrElapsed->start();
    panel.lblCurrent->setEnabled(true);
    panel.lblCurrentCaption->setEnabled(true);
    panel.lblCurrentCaption->setText(QStringLiteral("Record Time"));
    setBackColour(panel.lblCurrent, LightRed);
    m_inputWatch.start(panel);
}

void CallRecorder::tmrElapsedTick()
{
    m_hosts.panel->lblCurrent->setText(FormatRecordTime(milliseconds() - RecordStartTime));
    if (DispatchClient *tapevine = recorder())
        m_inputWatch.tick(*tapevine);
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
                giveCallFinalName(file.path(), recorded, length))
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
