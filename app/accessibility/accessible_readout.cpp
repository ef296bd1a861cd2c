/*
 * Answers text queries from the two labels as they stand at that moment, so no copy has to be kept
 * in step with them; captionOf searches the label's siblings for the caption.
 */
#include "app/accessibility/accessible_readout.h"

#include <QLabel>

AccessibleReadout::AccessibleReadout(QLabel *readout, QLabel *caption)
    : QAccessibleWidget(readout, QAccessible::StaticText), m_caption(caption)
{
}

QLabel *AccessibleReadout::readout() const
{
    return static_cast<QLabel *>(widget());
}

QString AccessibleReadout::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return m_caption->text();
    case QAccessible::Value:
    case QAccessible::Description: {
        const QString shown = readout()->text();
        // The unit goes only behind a shown text: "12" is read as "12 seconds", an empty read-out
        // stays empty.
        return shown.isEmpty() ? shown : shown + QStringLiteral(" seconds");
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

QLabel *captionOf(QLabel *label)
{
    if (!label->parentWidget())
        return nullptr;
    for (QLabel *other :
         label->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (other != label && other->buddy() == label)
            return other;
    return nullptr;
}
