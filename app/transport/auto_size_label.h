#pragma once

#include <QLabel>
#include <QPoint>

// A label that takes the size of its text whenever the text changes, however it is set (through
// this type, through QLabel, by a font change), keeping one point where it was placed: its top
// left corner, or the middle of its top edge for a label centred under another control.
//
// The labels of one parent are kept at their text's size by a small layout on that parent,
// which Qt tells synchronously of every change of a label's size hint; so the parent must have
// no other layout.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT
public:
    enum class Anchor { TopLeft, TopCentre };

    AutoSizeLabel(const QString &text, QPoint anchorAt, Anchor anchor, QWidget *parent);

    // Gives the label the size of its text at its anchor.
    void fit();

private:
    QPoint m_anchorAt;
    Anchor m_anchor;
};
