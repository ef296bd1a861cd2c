#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class SelectionSlider;

// The playback slider as assistive technology meets it: its value, range and steps in seconds
// of the open call, as the read-outs show them, and the value's text with its unit. A value set
// through it moves the thumb as the keyboard does: the read-out follows, and the player hears of
// it only with the next mouse release, as for any keyboard move.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleSlider(SelectionSlider *slider);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    SelectionSlider *slider() const;
};

// Gives every SelectionSlider the interface above. Installed once, before the first slider is
// asked for; later calls do nothing.
void installSliderAccessibleFactory();
