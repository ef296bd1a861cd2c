#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

// barInputLevel: the input's level as a thin bar of its own on the transport panel, shown
// whenever the input is read, between calls as while one records, so the operator hears the
// caller before pressing Record. It never lies on the slider, where the open call's shape is.
//
// The bar is scaled in decibels of full scale from FloorDb to 0, as a studio meter is, so speech
// well below full scale still moves it; a red mark at its right end says the input clipped
// lately. A screen reader reads it as "Input level" with the level in words.
class InputLevelBar : public QWidget
{
    Q_OBJECT
public:
    explicit InputLevelBar(QWidget *parent = nullptr);

    // The quietest level the bar shows; anything below it is silence.
    static constexpr int FloorDb = -60;
    // Where faint marks stand on the scale: a voice well set up moves between the last two.
    static constexpr int MarksDb[] = {-40, -20, -6};

    // The loudest sample since the last read, 0 to 32767, with the clip mark when the input
    // clipped lately.
    void showLevel(int peak, bool clipped);
    // No input is read: the bar stands empty.
    void showNothing();

    std::optional<int> level() const { return m_level; }
    bool clipped() const { return m_clipped; }
    // The level as it is said: "-12 dB", "silent", with ", clipped" while the clip mark shows,
    // and "off" while no input is read.
    QString words() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the bar stands at a level: the filled part from the left end of the trough, empty
    // at silence, and the clip mark at its right end.
    QRect filled(std::optional<int> peak) const;
    QRect clipMark() const;
    QRect trough() const;
    // The column of the trough where a level in decibels of full scale ends.
    int columnOf(double db) const;

    std::optional<int> m_level;
    bool m_clipped = false;
};

// A peak, 0 to 32767, in the words the bar says: its decibels of full scale rounded to the whole
// decibel ("-12 dB", "0 dB"), or "silent" below InputLevelBar::FloorDb.
QString levelInWords(int peak);
// The peak's decibels of full scale; none below InputLevelBar::FloorDb.
std::optional<double> levelInDb(int peak);
