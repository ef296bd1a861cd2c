// The playback position: the slider, the player's status ticks and completion reports, and the
// selection buttons.
#include "app/calllog/call_log.h"
#include "app/hosts/mci1.h"
#include "app/transport/format_seconds.h"
#include "app/transport/transport.h"
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"

namespace {

// The status interval once the operator has let go of the thumb.
constexpr int StatusIntervalMs = 200;

} // namespace

// No tick moves the thumb while the operator holds it.
void Transport::sldrPlaybackMouseDown()
{
    transportStep("StatusInterval", [&] { m_hosts.player->setStatusInterval(0); });
}

// Letting go hands the thumb's position to the player: a play goes on from there at once,
// behind a "stop" whose report is not the end of playback; otherwise the next Play starts
// there.
void Transport::sldrPlaybackMouseUp()
{
    MCI1 &player = *m_hosts.player;
    const int value = m_hosts.panel->sldrPlayback->value();
    transportStep("StatusInterval", [&] { player.setStatusInterval(StatusIntervalMs); });
    if (playerMode() != MCI1::ModePlaying) {
        transportStep("From", [&] { player.setFrom(value); });
        return;
    }
    IgnoreDoneAfterSeek = true;
    transportStep("stop", [&] { player.setCommand(QStringLiteral("stop")); });
    transportStep("From", [&] { player.setFrom(value); });
    transportStep("play", [&] { player.setCommand(QStringLiteral("play")); });
}

// Only the read-out follows the thumb; the player hears of it at the release.
void Transport::sldrPlaybackScroll()
{
    m_hosts.panel->lblCurrent->setText(FormatSeconds(m_hosts.panel->sldrPlayback->value()));
}

void Transport::StatusTick()
{
    if (playerMode() != MCI1::ModePlaying)
        return;
    MCI1 &player = *m_hosts.player;
    m_hosts.panel->lblCurrent->setText(FormatSeconds(player.mediaPosition()));
    m_hosts.panel->sldrPlayback->setValue(player.mediaPosition());
}

// A report the program caused itself is passed over, the seek's first; only a play that ran
// to its end brings the stopped look and the start of the call back.
void Transport::CommandDone(int code)
{
    if (IgnoreDoneAfterSeek) {
        IgnoreDoneAfterSeek = false;
        return;
    }
    if (IgnoreDoneAfterCommand) {
        IgnoreDoneAfterCommand = false;
        return;
    }
    if (code != MCI1::DoneCompleted)
        return;
    SetTransportMode(*m_hosts.panel, QStringLiteral("stop"));
    transportStep("prev", [&] { m_hosts.player->setCommand(QStringLiteral("prev")); });
    m_hosts.panel->sldrPlayback->setValue(0);
}

void Transport::setSelectionStart(int ms)
{
    SelectionSlider &slider = *m_hosts.panel->sldrPlayback;
    slider.setSelStart(ms);
    if (CallEntry *entry = m_hosts.callLog->currentEntry()) {
        entry->SelectionStart = ms;
        slider.setSelLength(entry->SelectionEnd - entry->SelectionStart);
    }
}

void Transport::setSelectionEnd(int ms)
{
    if (CallEntry *entry = m_hosts.callLog->currentEntry()) {
        entry->SelectionEnd = ms;
        m_hosts.panel->sldrPlayback->setSelLength(entry->SelectionEnd - entry->SelectionStart);
    }
}

// Set Start, then Set End: where the stretch lies wholly after the old end, the first step asks
// the slider for a negative length, which it refuses; the second leaves the slider and the
// entry both holding the stretch.
void Transport::sldrPlaybackSelectionDragged(int startMs, int endMs)
{
    setSelectionStart(startMs);
    setSelectionEnd(endMs);
    m_hosts.panel->lblSelection->setText(FormatSeconds(m_hosts.panel->sldrPlayback->selLength()));
}

// The selection is kept in the call's entry, so it is there again when the call is opened
// again; the slider draws it. Start and end are kept as set, in whatever order: a negative
// length the slider refuses leaves its band and lblSelection as they were.
void Transport::btnSelectClick(int index)
{
    TransportPanel &panel = *m_hosts.panel;
    SelectionSlider &slider = *panel.sldrPlayback;
    MCI1 &player = *m_hosts.player;
    CallEntry *entry = m_hosts.callLog->currentEntry();
    switch (index) {
    case PlaySelection:
        if (entry) {
            transportStep("From", [&] { player.setFrom(entry->SelectionStart); });
            transportStep("To", [&] { player.setTo(entry->SelectionEnd); });
        }
        transportStep("Play", [&] { player.setCommand(QStringLiteral("Play")); });
        SetTransportMode(panel, playerMode() == MCI1::ModePlaying ? QStringLiteral("play")
                                                                  : QStringLiteral("stop"));
        break;
    case SetStart:
        setSelectionStart(slider.value());
        break;
    case SetEnd:
        setSelectionEnd(slider.value());
        break;
    case None:
        slider.setSelStart(0);
        slider.setSelLength(0);
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = 0;
        }
        break;
    case All:
        slider.setSelStart(0);
        slider.setSelLength(slider.maximum());
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = slider.maximum();
        }
        break;
    default:
        return;
    }
    panel.lblSelection->setText(FormatSeconds(slider.selLength()));
}
