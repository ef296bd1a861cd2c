#include "app/transport/auto_size_label.h"

#include <QEvent>

AutoSizeLabel::AutoSizeLabel(const QString &text, QPoint anchorAt, Anchor anchor, QWidget *parent)
    : QLabel(parent), m_anchorAt(anchorAt), m_anchor(anchor)
{
    setText(text);
}

void AutoSizeLabel::setText(const QString &text)
{
    QLabel::setText(text);
    fit();
}

void AutoSizeLabel::fit()
{
    // The size hint already holds the font of the parent, since the label was made inside it.
    const QSize size = sizeHint();
    const int left =
        m_anchor == Anchor::TopCentre ? m_anchorAt.x() - size.width() / 2 : m_anchorAt.x();
    setGeometry(left, m_anchorAt.y(), size.width(), size.height());
}

void AutoSizeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}
