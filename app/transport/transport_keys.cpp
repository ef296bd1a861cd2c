#include "app/transport/transport_keys.h"

#include "app/settings/trigger_assignments.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"

std::optional<TransportButton> transportButtonForKey(int key)
{
    using B = TransportButton;
    switch (key) {
    case Qt::Key_Escape:
        return B{B::Command, Transport::Stop};
    case Qt::Key_F1:
        return B{B::Select, Transport::SetStart};
    case Qt::Key_F2:
        return B{B::Select, Transport::None};
    case Qt::Key_F3:
        return B{B::Select, Transport::PlaySelection};
    case Qt::Key_F4:
        return B{B::Select, Transport::All};
    case Qt::Key_F5:
        return B{B::Select, Transport::SetEnd};
    case Qt::Key_F6:
        return B{B::Command, Transport::Rewind};
    case Qt::Key_F7:
        return B{B::Command, Transport::Forward};
    case Qt::Key_F8:
        return B{B::Command, Transport::Play};
    case Qt::Key_F9:
        return B{B::Command, Transport::Pause};
    case Qt::Key_F11:
        return B{B::Command, Transport::Record};
    default:
        return std::nullopt;
    }
}

std::optional<int> commandForTriggerAction(qint16 action)
{
    switch (action) {
    case TriggerStartRecord:
        return Transport::Record;
    case TriggerStartPlay:
        return Transport::Play;
    case TriggerPausePlay:
        return Transport::Pause;
    case TriggerStopAll:
        return Transport::Stop;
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
    if (button->row == TransportButton::Command) {
        if (commandButton(button->index)->isEnabled())
            btnCommandClick(button->index);
    } else if (selectButton(button->index)->isEnabled()) {
        btnSelectClick(button->index);
    }
}

void Transport::JoystickButton(int button)
{
    // Buttons beyond the four triggers are wired to nothing.
    if (!m_hosts.triggers || button < 1 || button > int(std::tuple_size_v<TriggerTable>))
        return;
    const std::optional<int> command =
        commandForTriggerAction((*m_hosts.triggers)[std::size_t(button - 1)]);
    if (command && commandButton(*command)->isEnabled())
        btnCommandClick(*command);
}
