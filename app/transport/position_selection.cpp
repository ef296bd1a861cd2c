// The playback position: the slider, the player's status ticks and completion reports, and the
// selection buttons.
#include "app/calllog/call_log.h"
#include "app/hosts/mci1.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"

namespace {

// The status interval once the operator has let go of the thumb.
constexpr int StatusIntervalMs = 200;

} // namespace

// No tick moves the thumb while the operator holds it.
void Transport::sldrPlaybackMouseDown()
{
    programStep(lcTransport, "StatusInterval", [&] { m_hosts.player->setStatusInterval(0); });
}

// Letting go hands the thumb's position to the player: a play goes on from there at once,
// behind a "stop" whose report is not the end of playback; otherwise the next Play starts
// there.
void Transport::sldrPlaybackMouseUp()
{
    MediaPlayer &player = *m_hosts.player;
    const int value = m_context.panel->thumb();
    programStep(lcTransport, "StatusInterval", [&] { player.setStatusInterval(StatusIntervalMs); });
    if (playerMode() != PlayerMode::Playing) {
        programStep(lcTransport, "From", [&] { player.setFrom(value); });
        return;
    }
    IgnoreDoneAfterSeek = true;
    programStep(lcTransport, "stop", [&] { player.setCommand(QStringLiteral("stop")); });
    programStep(lcTransport, "From", [&] { player.setFrom(value); });
    programStep(lcTransport, "play", [&] { player.setCommand(QStringLiteral("play")); });
}

// Only the read-out follows the thumb; the player hears of it at the release.
void Transport::sldrPlaybackScroll()
{
    m_context.panel->showPosition(m_context.panel->thumb());
}

void Transport::StatusTick()
{
    if (playerMode() != PlayerMode::Playing)
        return;
    MediaPlayer &player = *m_hosts.player;
    m_context.panel->showPosition(player.mediaPosition());
    m_context.panel->setThumb(player.mediaPosition());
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
    if (code != MediaPlayer::DoneCompleted)
        return;
    m_context.panel->setTransportMode(TransportMode::Stop);
    programStep(lcTransport, "prev", [&] { m_hosts.player->setCommand(QStringLiteral("prev")); });
    showPlayerPosition();
}

// The selection is kept in the call's entry, so it is there again when the call is opened
// again; the slider draws it. Start and end are kept as set, in whatever order: a negative
// length the slider refuses leaves its band and lblSelection as they were.
void Transport::btnSelectClick(SelectButton button)
{
    TransportPanel &panel = *m_context.panel;
    MediaPlayer &player = *m_hosts.player;
    CallEntry *entry = m_context.callLog->currentEntry();
    switch (button) {
    case SelectButton::PlaySelection:
        if (entry) {
            programStep(lcTransport, "From", [&] { player.setFrom(entry->SelectionStart); });
            programStep(lcTransport, "To", [&] { player.setTo(entry->SelectionEnd); });
        }
        programStep(lcTransport, "Play", [&] { player.setCommand(QStringLiteral("Play")); });
        if (playerMode() == PlayerMode::Playing) {
            panel.setTransportMode(TransportMode::Play);
            showPlayerPosition();
        } else {
            panel.setTransportMode(TransportMode::Stop);
        }
        break;
    case SelectButton::SetStart:
        panel.setSelectionStart(panel.thumb());
        if (entry) {
            entry->SelectionStart = panel.thumb();
            panel.setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
        }
        break;
    case SelectButton::SetEnd:
        if (entry) {
            entry->SelectionEnd = panel.thumb();
            panel.setSelectionLength(entry->SelectionEnd - entry->SelectionStart);
        }
        break;
    case SelectButton::None:
        panel.setSelectionStart(0);
        panel.setSelectionLength(0);
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = 0;
        }
        break;
    case SelectButton::All:
        panel.setSelectionStart(0);
        panel.setSelectionLength(panel.callLength());
        if (entry) {
            entry->SelectionStart = 0;
            entry->SelectionEnd = panel.callLength();
        }
        break;
    }
    panel.showSelectionLength();
}
