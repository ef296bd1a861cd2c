#include "app/transport/command_button.h"

#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStylePainter>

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

bool CommandButton::Look::shows(const QStyleOptionToolButton &option, qint64 picture,
                                const QStyle *by, qreal ratio) const
{
    return !image.isNull() && pictureKey == picture && style == by && dpr == ratio &&
           state == option.state && size == option.rect.size() && text == option.text &&
           buttonStyle == option.toolButtonStyle && iconSize == option.iconSize &&
           paletteKey == option.palette.cacheKey() && font == option.font &&
           direction == option.direction;
}

void CommandButton::paintEvent(QPaintEvent *event)
{
    // A blinking button shows one of two looks over and over: each is drawn by the style once,
    // caption and all, and shown again from its image, so the caption is not laid out anew five
    // times a second.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.font = font();
    const qreal ratio = devicePixelRatio();
    const qint64 picture = m_picture.cacheKey();
    if (!m_looks[0].shows(option, picture, style(), ratio))
        std::swap(m_looks[0], m_looks[1]);
    Look &look = m_looks[0];
    if (!look.shows(option, picture, style(), ratio)) {
        // Without alpha, as the window's own backing store: the text is smoothed against the
        // bevel just as it would be there.
        look.image = QImage(option.rect.size() * ratio, QImage::Format_RGB32);
        look.image.setDevicePixelRatio(ratio);
        look.image.fill(palette().color(backgroundRole()));
        QStylePainter drawing(&look.image, this);
        drawing.setFont(option.font);
        drawing.setPen(palette().color(foregroundRole()));
        drawing.setBackground(palette().brush(backgroundRole()));
        drawing.drawComplexControl(QStyle::CC_ToolButton, option);
        drawing.end();
        look.pictureKey = picture;
        look.style = style();
        look.dpr = ratio;
        look.state = option.state;
        look.size = option.rect.size();
        look.text = option.text;
        look.buttonStyle = option.toolButtonStyle;
        look.iconSize = option.iconSize;
        look.paletteKey = option.palette.cacheKey();
        look.font = option.font;
        look.direction = option.direction;
    }
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawImage(0, 0, look.image);
}
