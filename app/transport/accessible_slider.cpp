#include "app/transport/accessible_slider.h"

#include "app/format_seconds.h"
#include "app/transport/selection_slider.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>

namespace {

double seconds(int ms)
{
    return ms / 1000.0;
}

// Asked for each class of an object from its own up to QObject, before Qt's own interfaces:
// none here lets the next class, or Qt, answer.
QAccessibleInterface *sliderInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("SelectionSlider"))
        return new AccessibleSlider(static_cast<SelectionSlider *>(object));
    return nullptr;
}

} // namespace

AccessibleSlider::AccessibleSlider(SelectionSlider *slider)
    : QAccessibleWidget(slider, QAccessible::Slider)
{
}

SelectionSlider *AccessibleSlider::slider() const
{
    return static_cast<SelectionSlider *>(widget());
}

void *AccessibleSlider::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleSlider::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return FormatSeconds(slider()->value()) + QStringLiteral(" seconds");
    return QAccessibleWidget::text(t);
}

QVariant AccessibleSlider::currentValue() const
{
    return seconds(slider()->value());
}

void AccessibleSlider::setCurrentValue(const QVariant &value)
{
    bool number = false;
    const double s = value.toDouble(&number);
    if (!number || !std::isfinite(s) || !slider()->isEnabled())
        return;
    const double ms = std::clamp(std::round(s * 1000.0), double(slider()->minimum()),
                                 double(slider()->maximum()));
    // Through the thumb's position, as a key press moves it: the slider then reports a scroll.
    slider()->setSliderPosition(int(ms));
}

QVariant AccessibleSlider::maximumValue() const
{
    return seconds(slider()->maximum());
}

QVariant AccessibleSlider::minimumValue() const
{
    return seconds(slider()->minimum());
}

QVariant AccessibleSlider::minimumStepSize() const
{
    // The read-outs show tenths of a second.
    return 0.1;
}

void installSliderAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(sliderInterface);
        return true;
    }();
    (void)installed;
}
