#pragma once

#include "app/hosts/player_mode.h"
#include "app/transport/transport_buttons.h"

#include <QObject>

#include <bitset>
#include <functional>
#include <optional>

// The six transport commands, one bit each by TransportCommand.
using TransportCommands = std::bitset<TransportCommandCount>;

// Where the transport stands: its mode and which of the six transport commands can be given.
// The panel paints it, and the keys, the triggers and the handlers ask it, so what can be
// pressed is decided here alone and never read back from a button. It starts stopped with no
// call open: only Record enabled.
class TransportState : public QObject
{
    Q_OBJECT
public:
    explicit TransportState(QObject *parent = nullptr);

    // How Stop learns whether the media player has a file open: the player's Mode, none when
    // it cannot be read. Without a reader the player counts as empty.
    void setPlayerModeReader(std::function<std::optional<PlayerMode>()> reader)
    {
        m_playerMode = std::move(reader);
    }

    TransportMode mode() const { return m_mode; }
    // Whether a command can be given: keys and triggers act only through enabled ones.
    bool isEnabled(TransportCommand command) const { return m_enabled[std::size_t(command)]; }

    // Play enables everything but Record, and leaves Play as it was; Pause enables Rewind,
    // Forward, Play and Stop; Record only Stop; Stop only Record, and Play when the player has
    // a call open, leaving Play as it was when the player's mode cannot be read. Rewind and
    // Forward are modes too, but winding changes nothing here.
    void setMode(TransportMode mode);
    // A call opened in the player, stopped at its start: stopped, with Play enabled.
    void callOpened();

signals:
    // A mode was given, anew or the same again; `decided` are the commands whose enabled state
    // it set, the others kept theirs.
    void changed(TransportCommands decided);

private:
    void give(TransportMode mode, TransportCommands decided, TransportCommands enabled);

    std::function<std::optional<PlayerMode>()> m_playerMode;
    TransportMode m_mode = TransportMode::Stop;
    TransportCommands m_enabled;
};
