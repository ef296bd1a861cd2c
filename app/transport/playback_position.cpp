#include "app/transport/playback_position.h"

#include "app/format_seconds.h"
#include "app/hosts/media_player_host.h"
#include "app/log_categories.h"
#include "app/program_step.h"
#include "app/transport/tell_operator.h"
#include "app/transport/transport_context.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_state.h"

namespace {

// The status interval whenever the operator is not holding the thumb.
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

// The player's own interval is a second: Set Start and Set End, which take the thumb, would
// then mark up to a second behind what is heard.
void PlaybackPosition::followPlayer()
{
    programStep(lcTransport, "StatusInterval",
                [&] { m_hosts.player->setStatusInterval(StatusIntervalMs); });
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
    MediaPlayerHost &player = *m_hosts.player;
    const int value = m_context.panel->thumb();
    programStep(lcTransport, "StatusInterval", [&] { player.setStatusInterval(StatusIntervalMs); });
    if (playerMode() != PlayerMode::Playing) {
        programStep(lcTransport, "From", [&] { player.setFrom(value); });
        return;
    }
    playCutShortBySeek();
    programStep(lcTransport, "Stop", [&] { player.command(PlayerCommand::Stop); });
    programStep(lcTransport, "From", [&] { player.setFrom(value); });
    playOn();
}

// The "stop" before it ended the play as the program meant, and its report is passed over: a
// "play" refused now (the server went since the play began) would leave the look of a play
// that no longer runs.
void PlaybackPosition::playOn()
{
    MediaPlayerHost &player = *m_hosts.player;
    if (!programStep(lcTransport, "Play", [&] { player.command(PlayerCommand::Play); }))
        playbackLost(player.errorMessage());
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
    MediaPlayerHost &player = *m_hosts.player;
    m_context.panel->showPosition(player.mediaPosition());
    m_context.panel->setThumb(player.mediaPosition());
}

// A report the program caused itself is passed over, the seek's first; a play that ran to its
// end brings the stopped look and the start of the call back, and one the output gave out under
// the stopped look where it was heard last.
void PlaybackPosition::CommandDone(int code)
{
    if (m_passOverSeekReport) {
        m_passOverSeekReport = false;
        return;
    }
    if (m_passOverCommandReport) {
        m_passOverCommandReport = false;
        return;
    }
    if (code == MediaPlayerHost::DoneFailed) {
        playbackLost(m_hosts.player->errorMessage());
        return;
    }
    if (code != MediaPlayerHost::DoneCompleted)
        return;
    m_context.state->setMode(TransportMode::Stop);
    programStep(lcTransport, "Prev", [&] { m_hosts.player->command(PlayerCommand::Prev); });
    showPlayerPosition();
}

// The look first, so that the message does not stand over a transport that still shows a play.
// The position stays where the listener was, so Play goes on from there once the output is
// back; Record, which the look of a play keeps off, is there again.
void PlaybackPosition::playbackLost(const QString &why)
{
    m_context.state->setMode(TransportMode::Stop);
    showPlayerPosition();
    const int position = m_hosts.player->mediaPosition();
    qCWarning(lcTransport).noquote()
        << QStringLiteral("playback stopped at %1 ms: %2").arg(position).arg(why);
    tellOperator(
        m_context,
        transportNotice(
            QStringLiteral("Playback stopped at %1 seconds: %2.").arg(FormatSeconds(position), why),
            QMessageBox::Warning));
}
