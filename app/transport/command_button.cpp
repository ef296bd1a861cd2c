#include "app/transport/command_button.h"

#include <QIcon>

CommandButton::CommandButton(QWidget *parent) : QToolButton(parent)
{
    // Clicking takes the focus, as a command button does.
    setFocusPolicy(Qt::StrongFocus);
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
