#include "app/transport/record_time_display.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QPointF>
#include <QRegion>

#include <cmath>
#include <utility>

namespace {

const QString FigureCharacters = QStringLiteral("0123456789.");

} // namespace

RecordTimeDisplay::RecordTimeDisplay(QWidget *parent) : QLabel(parent) {}

void RecordTimeDisplay::changeEvent(QEvent *event)
{
    // The glyphs and their advances belong to one font.
    if (event->type() == QEvent::FontChange)
        m_figures.reset();
    m_placedKnown = false;
    QLabel::changeEvent(event);
}

void RecordTimeDisplay::resizeEvent(QResizeEvent *event)
{
    m_placedKnown = false;
    QLabel::resizeEvent(event);
}

const RecordTimeDisplay::Figures &RecordTimeDisplay::figures() const
{
    if (!m_figures) {
        Figures f;
        f.font = QRawFont::fromFont(font());
        f.characters = FigureCharacters;
        const QList<quint32> glyphs = f.font.glyphIndexesForString(f.characters);
        const QList<QPointF> advances = f.font.advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size() && i < advances.size(); ++i) {
            f.glyphs.push_back(glyphs[i]);
            f.advances.push_back(advances[i].x());
        }
        // The line's height as the label's text layout has it: ascent and descent.
        const QFontMetricsF metrics(font());
        f.ascent = metrics.ascent();
        f.height = metrics.ascent() + metrics.descent();
        m_figures = std::move(f);
    }
    return *m_figures;
}

std::optional<std::vector<RecordTimeDisplay::Placed>>
RecordTimeDisplay::place(const QString &text) const
{
    // A picture shown leaves the text empty.
    if (!isEnabled() || text.isEmpty() || alignment() != Qt::AlignCenter || margin() != 0 ||
        wordWrap())
        return std::nullopt;
    const Figures &f = figures();
    if (f.glyphs.size() != std::size_t(f.characters.size()) || f.font.isValid() == false)
        return std::nullopt;
    std::vector<Placed> placed;
    placed.reserve(std::size_t(text.size()));
    qreal width = 0;
    for (const QChar c : text) {
        const qsizetype at = f.characters.indexOf(c);
        if (at < 0)
            return std::nullopt;
        placed.push_back({c, f.glyphs[std::size_t(at)], width, f.advances[std::size_t(at)], 0, {}});
        width += f.advances[std::size_t(at)];
    }
    // Centred in the contents as the label centres its text, from the text's natural width.
    const QRect r = contentsRect();
    const qreal left = r.x() + (r.width() - width) / 2;
    const qreal top = r.y() + (r.height() - f.height) / 2;
    for (Placed &p : placed) {
        p.x += left;
        p.baseline = top + f.ascent;
        // The pixels the glyph may touch, its anti-aliased edges included.
        p.cell =
            QRect(QPoint(int(std::floor(p.x)) - 1, int(std::floor(top)) - 1),
                  QPoint(int(std::ceil(p.x + p.advance)) + 1, int(std::ceil(top + f.height)) + 1))
                .intersected(r);
    }
    return placed;
}

const std::optional<std::vector<RecordTimeDisplay::Placed>> &RecordTimeDisplay::placedText() const
{
    if (!m_placedKnown || m_placedFor != text()) {
        m_placedFor = text();
        m_placed = place(m_placedFor);
        m_placedKnown = true;
    }
    return m_placed;
}

void RecordTimeDisplay::showText(const QString &text)
{
    if (text == this->text())
        return;
    placedText();
    const std::optional<std::vector<Placed>> was = std::move(m_placed);
    std::optional<std::vector<Placed>> now = place(text);
    m_placedKnown = false;
    if (!was || !now || !updatesEnabled()) {
        setText(text);
        return;
    }
    // A glyph that stays where it was, the same, need not be painted again. The glyphs that
    // change are the last few, side by side: their bounding rectangle is what they cover.
    QRect changed;
    for (const Placed &p : *now) {
        bool same = false;
        for (const Placed &q : *was)
            same = same || (q.character == p.character && q.x == p.x);
        if (!same)
            changed |= p.cell;
    }
    for (const Placed &q : *was) {
        bool kept = false;
        for (const Placed &p : *now)
            kept = kept || (q.character == p.character && q.x == p.x);
        if (!kept)
            changed |= q.cell;
    }
    // The label repaints its whole contents for a new text: it is told of the text with its
    // updates held, then the changed glyphs alone are repainted.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    m_placedFor = text;
    m_placed = std::move(now);
    m_placedKnown = true;
    update(changed);
}

void RecordTimeDisplay::paintEvent(QPaintEvent *event)
{
    const std::optional<std::vector<Placed>> &placed = placedText();
    if (!placed) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!event->region().subtracted(QRegion(contentsRect())).isEmpty())
        drawFrame(&painter);
    // The text's colour as the label's style gives it: the foreground of the palette's current
    // group.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    QGlyphRun run;
    run.setRawFont(figures().font);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const Placed &p : *placed) {
        if (!event->region().intersects(p.cell))
            continue;
        glyphs.push_back(p.glyph);
        positions.push_back(QPointF(p.x, p.baseline));
    }
    if (glyphs.isEmpty())
        return;
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}
