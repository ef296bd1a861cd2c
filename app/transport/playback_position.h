#pragma once

#include "app/hosts/hosts.h"
#include "app/hosts/player_mode.h"

#include <QString>

#include <optional>

struct TransportContext;

// The playback position of the open call: the slider's handlers, the player's status ticks
// and completion reports, and the two flags by which the program passes over the report of a
// play it cut short itself. lblCurrent and the thumb show the position the player holds. A play
// the sound output gave out under is told to the operator, and leaves the stopped look.
class PlaybackPosition
{
public:
    PlaybackPosition(const Hosts &hosts, const TransportContext &context);

    // The program cuts a play short itself: with Rewind, Forward or Pause, or with a seek with
    // the slider during a play. The next CommandDone reports the end of that play, and is not
    // taken for the end of playback. Each report passes over one of them, the seek's first.
    void playCutShortByCommand() { m_passOverCommandReport = true; }
    void playCutShortBySeek() { m_passOverSeekReport = true; }
    // Whether a report is still to be passed over for a play cut short so.
    bool passesOverCommandReport() const { return m_passOverCommandReport; }
    bool passesOverSeekReport() const { return m_passOverSeekReport; }

    // From now on the player ticks every 200 ms, from the first play, not only once the slider
    // has been let go of.
    void followPlayer();

    // The slider: a mouse button pressed on it and released, and the thumb moved.
    void sldrPlaybackMouseDown();
    void sldrPlaybackMouseUp();
    void sldrPlaybackScroll();
    // The player's notifications.
    void StatusTick();
    void CommandDone(int code);

    // lblCurrent and the thumb at the position the player holds.
    void showPlayerPosition();
    // "play" once a seek or a wind during a play has stopped it and set its new start point. A
    // play that does not start again is lost as one the output gave out under.
    void playOn();

private:
    // A play ended without the program's say: the stopped look where it was heard last, and
    // the operator told why.
    void playbackLost(const QString &why);
    std::optional<PlayerMode> playerMode() const;

    const Hosts &m_hosts;
    const TransportContext &m_context;
    bool m_passOverCommandReport = false;
    bool m_passOverSeekReport = false;
};
