// The six transport buttons.
#include "app/accessibility/announcer.h"
#include "app/calllog/call_log.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/transport/colour.h"
#include "app/transport/format_seconds.h"
#include "app/transport/newest_call.h"
#include "app/transport/transport.h"
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"

#include <QTimer>

namespace {

// How far Rewind and Forward wind, in milliseconds.
constexpr int WindStep = 5000;

} // namespace

void Transport::btnCommandClick(int index)
{
    switch (index) {
    case Rewind:
    case Forward:
        wind(index);
        break;
    case Play:
        play();
        break;
    case Pause:
        pause();
        break;
    case Stop:
        stop();
        break;
    case Record:
        record();
        break;
    default:
        break;
    }
}

// Winding moves the thumb and tells the player where to go on from. A play goes on from there
// at once, behind a "stop" whose report is not the end of playback; a paused call starts there
// at the next Play. With nothing stopped or playing there is nothing to wind, for Forward as
// for Rewind: the read-out is only refreshed.
void Transport::wind(int index)
{
    SelectionSlider &slider = *m_hosts.panel->sldrPlayback;
    MCI1 &player = *m_hosts.player;
    const int mode = playerMode();
    const int value = slider.value();
    const int target = index == Rewind ? (value > WindStep ? value - WindStep : 0)
                                       : (value < slider.maximum() - WindStep ? value + WindStep
                                                                              : slider.maximum());
    if (mode == MCI1::ModePlaying) {
        IgnoreDoneAfterCommand = true;
        transportStep("stop", [&] { player.setCommand(QStringLiteral("stop")); });
        windTo(target);
        transportStep("play", [&] { player.setCommand(QStringLiteral("play")); });
    } else if (mode == MCI1::ModeStopped) {
        windTo(target);
    }
    m_hosts.panel->lblCurrent->setText(FormatSeconds(slider.value()));
}

void Transport::windTo(int ms)
{
    transportStep("From", [&] { m_hosts.player->setFrom(ms); });
    m_hosts.panel->sldrPlayback->setValue(ms);
}

void Transport::play()
{
    transportStep("Play", [&] { m_hosts.player->setCommand(QStringLiteral("Play")); });
    if (playerMode() == MCI1::ModePlaying)
        SetTransportMode(*m_hosts.panel, QStringLiteral("play"));
}

// The player keeps its position, so the next Play goes on from there. Only a "stop" that went
// through pauses: the report of the play it cut short is then not the end of playback.
void Transport::pause()
{
    if (!transportStep("stop", [&] { m_hosts.player->setCommand(QStringLiteral("stop")); }))
        return;
    IgnoreDoneAfterCommand = true;
    SetTransportMode(*m_hosts.panel, QStringLiteral("pause"));
}

void Transport::stop()
{
    if (m_recorder.Recording())
        endRecording();
    if (playerMode() > MCI1::ModeNotOpen) {
        MCI1 &player = *m_hosts.player;
        transportStep("STOP", [&] { player.setCommand(QStringLiteral("STOP")); });
        transportStep("prev", [&] { player.setCommand(QStringLiteral("prev")); });
        m_hosts.panel->sldrPlayback->setValue(0);
        SetTransportMode(*m_hosts.panel, QStringLiteral("stop"));
    }
}

// The new call is listed, highlighted and opened; the read-out goes back to the position.
void Transport::endRecording()
{
    TransportPanel &panel = *m_hosts.panel;
    CallLog &log = *m_hosts.callLog;
    const QString recorded = m_recorder.StopRecording();
    SetTransportMode(panel, QStringLiteral("STOP"));
    log.LoadCallList();
    m_hosts.tmrElapsed->stop();
    panel.lblCurrent->setEnabled(false);
    panel.lblCurrentCaption->setEnabled(false);
    panel.lblCurrentCaption->setText(QStringLiteral("Current Position"));
    setBackColour(panel.lblCurrent, LightGreen);
    panel.lblCurrent->setText(QStringLiteral("0.00"));
    log.SortCallList(log.SortKey());
    log.FillCallGrid();
    if (const std::optional<int> row = RecordedCallIndex(log.callList(), recorded)) {
        m_hosts.grid->setCurrentRow(*row);
        announce(&panel, QStringLiteral("New call: ") + m_hosts.grid->RowReading(*row));
    }
    log.OpenSelectedCall();
}

void Transport::record()
{
    // The player lets go of the open call; it stays closed if the recording does not start.
    transportStep("close", [&] { m_hosts.player->setCommand(QStringLiteral("close")); });
    m_recorder.StartRecording();
}
