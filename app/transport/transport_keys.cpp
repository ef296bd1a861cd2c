/*
 * Two stateless switches turn a key code or a trigger's action number into the button it stands
 * for. They press nothing: Transport checks that the button is enabled and then runs its click.
 */
#include "app/transport/transport_keys.h"

#include "app/settings/trigger_assignments.h"

std::optional<TransportButton> transportButtonForKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return TransportCommand::Stop;
    case Qt::Key_F1:
        return SelectButton::SetStart;
    case Qt::Key_F2:
        // The keys follow the panel's order, not the enum's: F2 gives None, whose index is 3, so a
        // cast from the key's position would pick the wrong button.
        return SelectButton::None;
    case Qt::Key_F3:
        return SelectButton::PlaySelection;
    case Qt::Key_F4:
        return SelectButton::All;
    case Qt::Key_F5:
        return SelectButton::SetEnd;
    case Qt::Key_F6:
        return TransportCommand::Rewind;
    case Qt::Key_F7:
        return TransportCommand::Forward;
    case Qt::Key_F8:
        return TransportCommand::Play;
    case Qt::Key_F9:
        return TransportCommand::Pause;
    case Qt::Key_F11:
        return TransportCommand::Record;
    default:
        return std::nullopt;
    }
}

std::optional<TransportCommand> commandForTriggerAction(qint16 action)
{
    switch (action) {
    case TriggerStartRecord:
        return TransportCommand::Record;
    case TriggerStartPlay:
        return TransportCommand::Play;
    case TriggerPausePlay:
        return TransportCommand::Pause;
    case TriggerStopAll:
        return TransportCommand::Stop;
    // No action maps to Rewind or Forward, so a trigger cannot wind.
    default:
        return std::nullopt;
    }
}
