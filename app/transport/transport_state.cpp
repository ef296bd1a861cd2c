/*
 * Turns a transport mode into the commands that can be given. setMode and callOpened choose two
 * sets, the commands decided and those enabled, and give merges them into the stored bits before
 * announcing the change. Only setMode's Stop asks the player-mode reader.
 */
#include "app/transport/transport_state.h"

namespace {

TransportCommands commands(std::initializer_list<TransportCommand> list)
{
    TransportCommands set;
    for (const TransportCommand command : list)
        set.set(std::size_t(command));
    return set;
}

const TransportCommands AllCommands = TransportCommands().set();
const TransportCommands PlayOnly = commands({TransportCommand::Play});

} // namespace

TransportState::TransportState(QObject *parent) : QObject(parent)
{
    m_enabled = commands({TransportCommand::Record});
}

void TransportState::setMode(TransportMode mode)
{
    using enum TransportCommand;
    switch (mode) {
    case TransportMode::Play:
        give(mode, AllCommands & ~PlayOnly, commands({Rewind, Forward, Pause, Stop}));
        break;
    case TransportMode::Pause:
        give(mode, AllCommands, commands({Rewind, Forward, Play, Stop}));
        break;
    case TransportMode::Record:
        give(mode, AllCommands, commands({Stop}));
        break;
    case TransportMode::Stop: {
        // A mode that cannot be read decides nothing: Play keeps what it had.
        const std::optional<PlayerMode> player =
            m_playerMode ? m_playerMode() : std::optional(PlayerMode::NotOpen);
        if (!player)
            give(mode, AllCommands & ~PlayOnly, commands({Record}));
        else if (*player == PlayerMode::NotOpen)
            give(mode, AllCommands, commands({Record}));
        else
            give(mode, AllCommands, commands({Play, Record}));
        break;
    }
    // Winding keeps the earlier mode and bits, and emits no signal.
    case TransportMode::Rewind:
    case TransportMode::Forward:
        break;
    }
}

// Enables Play without asking the reader, whatever mode it would report.
void TransportState::callOpened()
{
    give(TransportMode::Stop, AllCommands,
         commands({TransportCommand::Play, TransportCommand::Record}));
}

void TransportState::give(TransportMode mode, TransportCommands decided, TransportCommands enabled)
{
    m_mode = mode;
    // Bits outside decided keep their value: in Play mode the other five are decided, so an
    // enabled Play stays enabled while Record goes off.
    m_enabled = (m_enabled & ~decided) | (enabled & decided);
    // Emitted last, so directly connected slots read the new mode and bits.
    emit changed(decided);
}
