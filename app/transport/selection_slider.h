#pragma once

#include "platform/shape/call_shape.h"

#include <QRect>
#include <QSlider>

#include <memory>

// The playback slider: a horizontal slider over the open call in milliseconds that also draws
// a selection of the call, SelStart to SelStart + SelLength, as a band along its track. The
// selection is only drawn: it neither limits the thumb nor follows it.
//
// Besides QSlider's own signals it tells what the operator does with it: a mouse button
// pressed on it and released, whichever button it is, and the thumb moved by the operator.
// A drag along it with Shift held marks a stretch of the call instead: the thumb stays where
// it is, and the stretch is told when the button comes up.
class QPainter;

class SelectionSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
public:
    explicit SelectionSlider(QWidget *parent = nullptr);

    int selStart() const { return m_selStart; }
    int selLength() const { return m_selLength; }
    // A negative value is refused, as the slider of the original refuses it: the selection stays
    // as it was and the setter says false. Other values are kept as given, also beyond the
    // range; the band is drawn clipped to the track.
    bool setSelStart(int ms);
    bool setSelLength(int ms);

    // The open call's shape, drawn along the track under the band and the thumb; null takes it
    // away.
    void setCallShape(std::shared_ptr<const shape::CallShape> shape);
    const std::shared_ptr<const shape::CallShape> &callShape() const { return m_shape; }

signals:
    // A mouse button went down on the slider, before the slider acts on the press.
    void MouseDown();
    // A mouse button came up on the slider, after the slider has acted on the release: value()
    // is where the thumb was let go.
    void MouseUp();
    // The operator moved the thumb (dragging it, clicking the track, a key, the wheel); value()
    // is already the new position. Setting the value from the program is no scroll.
    void Scroll();
    // A drag with Shift held ended: it ran from startMs to endMs, in order, endMs beyond
    // startMs. Neither MouseDown nor MouseUp comes with it, and the thumb has not moved.
    void SelectionDragged(int startMs, int endMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    // Where values stand along the track: x of a value is where the middle of the thumb stands
    // for it, from `offset` across `span` pixels.
    struct Track
    {
        QRect groove;
        int offset = 0;
        int span = 0;
        bool upsideDown = false;
    };
    Track track() const;
    int xOf(const Track &t, qint64 value) const;
    int valueAt(int x) const;
    void paintShape(QPainter &p, const Track &t) const;

    std::shared_ptr<const shape::CallShape> m_shape;
    // A Shift drag under way: where it started, and where the mouse is now.
    bool m_marking = false;
    int m_markFrom = 0;
    int m_markTo = 0;

    int m_selStart = 0;
    int m_selLength = 0;
    // An action of the operator's has moved the thumb, and the value is about to follow it.
    bool m_scrolling = false;
};
