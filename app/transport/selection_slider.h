#pragma once

#include <QSlider>

// The playback slider: a horizontal slider over the open call in milliseconds that also draws
// a selection of the call, SelStart to SelStart + SelLength, as a band along its track. The
// selection is only drawn: it neither limits the thumb nor follows it.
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_selStart = 0;
    int m_selLength = 0;
};
