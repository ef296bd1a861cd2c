#include "app/transport/transport_keys.h"

#include "app/settings/trigger_assignments.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"

std::optional<TransportButton> transportButtonForKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        return TransportCommand::Stop;
    case Qt::Key_F1:
        return SelectButton::SetStart;
    case Qt::Key_F2:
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
    default:
        return std::nullopt;
    }
}

// A key or a trigger acts only through a button the transport's look has enabled, exactly as a
// click on it would.
void Transport::KeyDown(int key)
{
    const std::optional<TransportButton> button = transportButtonForKey(key);
    if (!button)
        return;
    if (const auto *command = std::get_if<TransportCommand>(&*button))
        pressIfEnabled(*command);
    else if (const SelectButton select = std::get<SelectButton>(*button);
             m_context.panel->isEnabled(select))
        btnSelectClick(select);
}

void Transport::JoystickButton(int button)
{
    // Buttons beyond the four triggers are wired to nothing.
    if (!m_context.triggers || button < 1 || button > int(std::tuple_size_v<TriggerTable>))
        return;
    if (const std::optional<TransportCommand> command =
            commandForTriggerAction((*m_context.triggers)[std::size_t(button - 1)]))
        pressIfEnabled(*command);
}
