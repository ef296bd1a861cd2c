/*
 * Paints the pictures with QPainter, so no image files are needed. Measures are fractions of the
 * height or of the emblem's side, which lets one drawing serve different sizes. The splash logo
 * and the window icon share the same emblem; the maker's logo has a wave instead.
 */
#include "app/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The emblem: a red recording dot inside a telephone handset's curve.
void drawEmblem(QPainter &p, const QRectF &box)
{
    // The largest centred square that fits keeps the emblem undistorted: a box of 100 by 60 gives
    // a side of 60, starting 20 in from the left.
    const qreal s = qMin(box.width(), box.height());
    const QRectF square(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 48));
    p.drawRoundedRect(square, s * 0.18, s * 0.18);
    QPen handset(QColor(220, 220, 225), s * 0.09, Qt::SolidLine, Qt::RoundCap);
    p.setPen(handset);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // degrees over 140 the arc ends at 340, passing the bottom at 270, so the curve is open at the
    // top.
    p.drawArc(square.adjusted(s * 0.14, s * 0.14, -s * 0.14, -s * 0.14), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 20, 20));
    const qreal r = s * 0.17;
    p.drawEllipse(QPointF(square.center().x(), square.center().y() + s * 0.05), r, r);
}

} // namespace

QPixmap splashLogo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    drawEmblem(p, QRectF(h * 0.1, h * 0.1, h * 0.8, h * 0.8));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(int(h * 0.55));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 40, 48));
    // With a height of 100 the emblem spans 10 to 90, the text starts at 110, and 10 remain free
    // at the right edge.
    const QRectF text(h * 1.1, 0, size.width() - h * 1.2, h);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ondavox"));
    font.setPixelSize(int(h * 0.18));
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(120, 120, 128));
    p.drawText(text.adjusted(0, 0, 0, -h * 0.04), Qt::AlignBottom | Qt::AlignRight,
               QStringLiteral("call recorder"));
    return pixmap;
}

QPixmap makerLogo(const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = size.height();
    QLinearGradient wave(0, 0, size.width(), 0);
    wave.setColorAt(0, QColor(0, 90, 160));
    wave.setColorAt(1, QColor(0, 160, 170));
    QPainterPath path;
    path.moveTo(0, h * 0.5);
    // Four arcs, each 0.4 of the height wide, alternate above and below the middle line. They end
    // at 1.6 heights, clear of the text that starts at 1.8.
    for (int i = 0; i < 4; ++i)
        path.quadTo(h * (i * 0.4 + 0.2), i % 2 ? h * 0.9 : h * 0.1, h * (i * 0.4 + 0.4), h * 0.5);
    p.setPen(QPen(QBrush(wave), h * 0.12));
    p.drawPath(path);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(int(h * 0.46));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 70, 130));
    p.drawText(QRectF(h * 1.8, 0, size.width() - h * 1.8, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("ORVANE"));
    return pixmap;
}

QIcon windowIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawEmblem(p, QRectF(0, 0, side, side));
        // Finishes painting before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
