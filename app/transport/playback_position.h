#pragma once

#include "app/hosts/hosts.h"
#include "app/hosts/player_mode.h"

#include <optional>

struct TransportContext;

// The playback position of the open call: the slider's handlers, the player's status ticks
// and completion reports, and the two flags by which the program passes over the report of a
// play it cut short itself. lblCurrent and the thumb show the position the player holds.
class PlaybackPosition
{
public:
    PlaybackPosition(const Hosts &hosts, const TransportContext &context);

    // The next CommandDone reports the end of a play the program itself cut short, and is not
    // taken for the end of playback: after Rewind, Forward or Pause stopped a play, and after a
    // seek with the slider during a play. Each report clears one of them, the seek first.
    bool IgnoreDoneAfterCommand = false;
    bool IgnoreDoneAfterSeek = false;

    // The slider: a mouse button pressed on it and released, and the thumb moved.
    void sldrPlaybackMouseDown();
    void sldrPlaybackMouseUp();
    void sldrPlaybackScroll();
    // The player's notifications.
    void StatusTick();
    void CommandDone(int code);

    // lblCurrent and the thumb at the position the player holds.
    void showPlayerPosition();

private:
    std::optional<PlayerMode> playerMode() const;

    const Hosts &m_hosts;
    const TransportContext &m_context;
};
