#include "app/transport/playback_position.h"

#include "app/hosts/mci1.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"

namespace {

// The status interval once the operator has let go of the thumb.
constexpr int StatusIntervalMs = 200;

} // namespace

PlaybackPosition::PlaybackPosition(const Hosts &hosts, const TransportContext &context)
    : m_hosts(hosts), m_context(context)
{
}

std::optional<PlayerMode> PlaybackPosition::playerMode() const
{
    return m_hosts.player->mode();
}

void PlaybackPosition::showPlayerPosition()
{
    const int position = m_hosts.player->mediaPosition();
    m_context.panel->showPosition(position);
    m_context.panel->setThumb(position);
}

// No tick moves the thumb while the operator holds it.
void PlaybackPosition::sldrPlaybackMouseDown()
{
    programStep(lcTransport, "StatusInterval", [&] { m_hosts.player->setStatusInterval(0); });
}

// Letting go hands the thumb's position to the player: a play goes on from there at once,
// behind a "stop" whose report is not the end of playback; otherwise the next Play starts
// there.
void PlaybackPosition::sldrPlaybackMouseUp()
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
void PlaybackPosition::sldrPlaybackScroll()
{
    m_context.panel->showPosition(m_context.panel->thumb());
}

void PlaybackPosition::StatusTick()
{
    if (playerMode() != PlayerMode::Playing)
        return;
    MediaPlayer &player = *m_hosts.player;
    m_context.panel->showPosition(player.mediaPosition());
    m_context.panel->setThumb(player.mediaPosition());
}

// A report the program caused itself is passed over, the seek's first; only a play that ran
// to its end brings the stopped look and the start of the call back.
void PlaybackPosition::CommandDone(int code)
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
