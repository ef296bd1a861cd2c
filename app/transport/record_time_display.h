#pragma once

#include <QLabel>
#include <QRawFont>
#include <QString>

#include <optional>
#include <vector>

// lblCurrent: the read-out of the position, and of the record time while a call records. It is
// the label it looks like to everyone who asks (its text, its accessible name and value, its
// frame and ground), but draws its figures itself while enabled: the glyphs of the digits and the
// point are laid out once for its font, a new time is placed from their advances, and only the
// glyphs that changed are repainted. A record time changes its last digit or two ten times a
// second; shaping and painting the whole text each time cost more than the rest of the panel.
// Disabled, or with any other text, it is painted as the label paints itself.
class RecordTimeDisplay : public QLabel
{
    Q_OBJECT
public:
    explicit RecordTimeDisplay(QWidget *parent = nullptr);

    // The same as setText, but repaints only the glyphs that differ from those shown.
    void showText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A glyph of a text as the label places it: its left edge on the baseline, its advance,
    // and the pixels it may touch, its anti-aliased edges included.
    struct Placed
    {
        QChar character;
        quint32 glyph;
        qreal x;
        qreal advance;
        qreal baseline = 0;
        QRect cell;
    };
    // The figures' glyphs for the current font, laid out once.
    struct Figures
    {
        QRawFont font;
        QString characters;
        std::vector<quint32> glyphs;
        std::vector<qreal> advances;
        qreal ascent = 0;
        qreal height = 0;
    };

    const Figures &figures() const;
    // Where the label would put each glyph of text, in widget coordinates; none when it is not
    // drawn here (disabled, another alignment, a character other than the figures).
    std::optional<std::vector<Placed>> place(const QString &text) const;
    // place(text()), kept until the text, the font, the state or the size change.
    const std::optional<std::vector<Placed>> &placedText() const;

    mutable std::optional<Figures> m_figures;
    mutable QString m_placedFor;
    mutable std::optional<std::vector<Placed>> m_placed;
    mutable bool m_placedKnown = false;
};
