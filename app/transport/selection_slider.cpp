#include "app/transport/selection_slider.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

SelectionSlider::SelectionSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    // Ticks every millisecond would be a grey smear; the band and the thumb say enough.
    setTickPosition(QSlider::NoTicks);
    // Every move the operator makes runs through an action, which sets the thumb's position
    // first and the value after: the value that will change is the one a scroll reports.
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this] { m_scrolling = sliderPosition() != value(); });
}

void SelectionSlider::mousePressEvent(QMouseEvent *event)
{
    emit MouseDown();
    QSlider::mousePressEvent(event);
}

void SelectionSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    emit MouseUp();
}

void SelectionSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change == SliderValueChange && m_scrolling) {
        m_scrolling = false;
        emit Scroll();
    }
}

bool SelectionSlider::setSelStart(int ms)
{
    if (ms < 0)
        return false;
    if (ms != m_selStart) {
        m_selStart = ms;
        update();
    }
    return true;
}

bool SelectionSlider::setSelLength(int ms)
{
    if (ms < 0)
        return false;
    if (ms != m_selLength) {
        m_selLength = ms;
        update();
    }
    return true;
}

void SelectionSlider::setInputMeter(int level, bool clipped)
{
    level = std::min(level, 32767);
    clipped = clipped && level >= 0;
    if (level == m_meterLevel && clipped == m_meterClipped)
        return;
    // Ten times a second while a call records: only the strip between the old and the new end
    // of the bar is repainted, and the clip mark when it comes or goes.
    const MeterRects before = meterRects(m_meterLevel);
    const MeterRects after = meterRects(level);
    QRegion changed = QRegion(before.bar).xored(after.bar);
    if (clipped != m_meterClipped)
        changed += after.mark;
    m_meterLevel = level;
    m_meterClipped = clipped;
    update(changed);
}

SelectionSlider::MeterRects SelectionSlider::meterRects(int level) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const int height = std::max(4, groove.height() / 2 + 2);
    const int top = groove.center().y() - height / 2 + 1;
    const int mark = std::max(3, groove.width() / 60);
    const int span = groove.width() - mark - 1;
    const int filled = level > 0 ? int(qint64(span) * level / 32767) : 0;
    return {QRect(groove.left(), top, filled, height),
            QRect(groove.right() - mark + 1, top, mark, height)};
}

void SelectionSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);

    // The track first, then the band on it, then the thumb over the band, so the band never
    // hides where the thumb stands.
    QStyleOptionSlider track = opt;
    track.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    track.activeSubControls = QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_Slider, &track, &p, this);

    const qint64 first = std::max<qint64>(m_selStart, minimum());
    const qint64 last = std::min<qint64>(qint64(m_selStart) + m_selLength, maximum());
    if (m_selLength > 0 && first < last && maximum() > minimum()) {
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        // Values map to where the middle of the thumb stands for them.
        const int span = groove.width() - handle.width();
        const int offset = groove.left() + handle.width() / 2;
        const int x0 = offset + QStyle::sliderPositionFromValue(minimum(), maximum(), int(first),
                                                                span, opt.upsideDown);
        const int x1 = offset + QStyle::sliderPositionFromValue(minimum(), maximum(), int(last),
                                                                span, opt.upsideDown);
        const int height = std::max(3, groove.height() / 2);
        const QRect band(std::min(x0, x1), groove.center().y() - height / 2 + 1,
                         std::abs(x1 - x0) + 1, height);
        p.fillRect(band, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::Highlight));
    }

    // While recording the slider is disabled and its thumb stands at the start; the meter takes
    // the track, in the read-outs' green and the record button's red.
    if (m_meterLevel >= 0) {
        const MeterRects meter = meterRects(m_meterLevel);
        if (!meter.bar.isEmpty())
            p.fillRect(meter.bar, QColor(0, 160, 0));
        if (m_meterClipped)
            p.fillRect(meter.mark, QColor(192, 0, 0));
    }

    QStyleOptionSlider thumb = opt;
    thumb.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &thumb, &p, this);
}
