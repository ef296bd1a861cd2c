#pragma once

#include <QAccessibleWidget>

class QLabel;

// A time read-out as assistive technology meets it: named by the caption that labels it (the
// caption's buddy is the read-out), so that the name follows the caption, "Record Time" or a
// warning while a call records; its value is the seconds it shows, with the unit. Over the
// desktop's bus, where a label carries no value, the description carries the same text.
class AccessibleReadout : public QAccessibleWidget
{
public:
    AccessibleReadout(QLabel *readout, QLabel *caption);

    QString text(QAccessible::Text t) const override;

private:
    QLabel *readout() const;
    QLabel *m_caption;
};

// The caption that labels a read-out: a label beside it whose buddy it is; none for any other
// label.
QLabel *captionOf(QLabel *label);
