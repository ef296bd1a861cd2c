#include "app/transport/command_button.h"

#include <QIcon>

CommandButton::CommandButton(QWidget *parent) : QToolButton(parent)
{
    // Clicking takes the focus, as a command button does.
    setFocusPolicy(Qt::StrongFocus);
    // The raised or sunken bevel fills every pixel of the button, so what lies beneath need not
    // be painted first: a blink repaints the button alone, not the panel under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CommandButton::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    QIcon icon;
    if (!picture.isNull()) {
        // Given for the disabled mode too, or the style would grey it out on its own.
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Disabled);
    }
    setIcon(icon);
}
