#pragma once

#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"

#include <QImage>

#include <ostream>

// Which of its pictures a transport button shows, told apart by the pixels, so a test does not
// depend on how the picture was handed to the button.
enum class Shown { Lit, Dimmed, Other };

inline Shown shownPicture(const TransportPanel &panel, TransportCommand button)
{
    const PanelView view(panel);
    const QImage shown = view.btnCommand[button]->picture().toImage();
    if (shown == panel.pictures().lit(button).toImage())
        return Shown::Lit;
    if (shown == panel.pictures().dimmed(button).toImage())
        return Shown::Dimmed;
    return Shown::Other;
}

inline std::ostream &operator<<(std::ostream &out, Shown shown)
{
    switch (shown) {
    case Shown::Lit:
        return out << "lit";
    case Shown::Dimmed:
        return out << "dimmed";
    case Shown::Other:
        break;
    }
    return out << "another picture";
}
