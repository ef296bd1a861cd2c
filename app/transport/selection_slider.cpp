#include "app/transport/selection_slider.h"

#include <QMouseEvent>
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
    // Marking a stretch leaves the thumb, and the player behind it, alone: no press or release
    // is told for it, so a playing call plays on undisturbed.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) &&
        maximum() > minimum()) {
        m_marking = true;
        m_markFrom = m_markTo = valueAt(int(event->position().x()));
        event->accept();
        update();
        return;
    }
    emit MouseDown();
    QSlider::mousePressEvent(event);
}

void SelectionSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_marking) {
        m_markTo = valueAt(int(event->position().x()));
        event->accept();
        update();
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void SelectionSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_marking) {
        m_marking = false;
        m_markTo = valueAt(int(event->position().x()));
        event->accept();
        update();
        // A Shift click that went nowhere marks nothing, rather than an empty selection.
        if (m_markTo != m_markFrom)
            emit SelectionDragged(std::min(m_markFrom, m_markTo), std::max(m_markFrom, m_markTo));
        return;
    }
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

void SelectionSlider::setCallShape(std::shared_ptr<const shape::CallShape> shape)
{
    if (shape == m_shape)
        return;
    m_shape = std::move(shape);
    update();
}

SelectionSlider::Track SelectionSlider::track() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    Track t;
    t.groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    t.span = t.groove.width() - handle.width();
    t.offset = t.groove.left() + handle.width() / 2;
    t.upsideDown = opt.upsideDown;
    return t;
}

int SelectionSlider::xOf(const Track &t, qint64 value) const
{
    return t.offset +
           QStyle::sliderPositionFromValue(minimum(), maximum(), int(value), t.span, t.upsideDown);
}

int SelectionSlider::valueAt(int x) const
{
    const Track t = track();
    return QStyle::sliderValueFromPosition(
        minimum(), maximum(), std::clamp(x - t.offset, 0, t.span), t.span, t.upsideDown);
}

// Each pixel of the track shows the peaks of the spans that fall within it, up and down from
// the groove's middle, as high as the slider leaves room for.
void SelectionSlider::paintShape(QPainter &p, const Track &t) const
{
    const shape::CallShape &s = *m_shape;
    const int spans = s.spans();
    if (spans == 0 || t.span <= 0)
        return;
    const int middle = t.groove.center().y() + 1;
    const int half = std::max(2, std::min(middle - rect().top(), rect().bottom() - middle) - 1);
    const QColor ink =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Dark);
    p.setPen(ink);
    const int pixels = t.span + 1;
    for (int i = 0; i < pixels; ++i) {
        const int first = int(qint64(i) * spans / pixels);
        const int last = std::max(first + 1, int(qint64(i + 1) * spans / pixels));
        int lo = 0;
        int hi = 0;
        for (int k = first; k < last && k < spans; ++k) {
            lo = std::min<int>(lo, s.low[std::size_t(k)]);
            hi = std::max<int>(hi, s.high[std::size_t(k)]);
        }
        const int x = t.offset + (t.upsideDown ? t.span - i : i);
        p.drawLine(x, middle - hi * half / 32768, x, middle - lo * half / 32768);
    }
}

void SelectionSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);

    // The track first, then the band on it, then the thumb over the band, so the band never
    // hides where the thumb stands.
    QStyleOptionSlider groove = opt;
    groove.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    groove.activeSubControls = QStyle::SC_None;
    style()->drawComplexControl(QStyle::CC_Slider, &groove, &p, this);

    const Track t = track();
    // The call's shape lies on the track, under the band.
    if (m_shape)
        paintShape(p, t);

    // A stretch being marked with Shift is drawn as the band it is about to become.
    const qint64 selFrom = m_marking ? std::min(m_markFrom, m_markTo) : m_selStart;
    const qint64 selLength = m_marking ? std::abs(m_markTo - m_markFrom) : m_selLength;
    const qint64 first = std::max<qint64>(selFrom, minimum());
    const qint64 last = std::min<qint64>(selFrom + selLength, maximum());
    if (selLength > 0 && first < last && maximum() > minimum()) {
        const int x0 = xOf(t, first);
        const int x1 = xOf(t, last);
        const int height = std::max(3, t.groove.height() / 2);
        const QRect band(std::min(x0, x1), t.groove.center().y() - height / 2 + 1,
                         std::abs(x1 - x0) + 1, height);
        QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                        QPalette::Highlight);
        // Over a shape the band lets it show through, so the marked stretch can be judged by
        // its look.
        if (m_shape)
            colour.setAlpha(128);
        p.fillRect(band, colour);
    }

    QStyleOptionSlider thumb = opt;
    thumb.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &thumb, &p, this);
}
