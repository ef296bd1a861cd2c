#pragma once

#include <QLabel>
#include <QPoint>

// A label that takes the size of its text whenever the text is set, keeping one point where it
// was placed: its top left corner, or the middle of its top edge for a label centred under
// another control.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    enum class Anchor { TopLeft, TopCentre };

    AutoSizeLabel(const QString &text, QPoint anchorAt, Anchor anchor, QWidget *parent);

    // Hides QLabel::setText so that setting the text through this class resizes the label;
    // callers hold the label by this type.
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QPoint m_anchorAt;
    Anchor m_anchor;
};
