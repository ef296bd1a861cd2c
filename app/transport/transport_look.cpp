/*
 * Turns words and numbers into the panel's typed calls and drops what has no match.
 */
#include "app/transport/transport_look.h"

#include "app/transport/transport_buttons.h"
#include "app/transport/transport_panel.h"

#include <QString>

void SetTransportMode(TransportPanel &panel, const QString &mode)
{
    if (const std::optional<TransportMode> parsed = parseTransportMode(mode))
        panel.setTransportMode(*parsed);
}

void EnablePositionControls(TransportPanel &panel, qint16 state)
{
    // A true passed as -1 is dropped too, not taken as on.
    if (state == 0 || state == 1)
        panel.enablePositionControls(state == 1 ? PositionControls::On : PositionControls::Off);
}
