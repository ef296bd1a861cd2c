/*
 * Draws the two looks of the six transport buttons in code, so no image files are loaded. One
 * function per button describes its symbol as a path, a colour and a picture size; draw() paints
 * each symbol twice, filled for the lit picture and as an embossed outline for the dimmed one. The
 * two lookups then map a command to a stored picture. Because the results are QPixmaps, draw()
 * needs a running QGuiApplication.
 */
#include "app/transport/transport_pictures.h"

#include "app/transport/colour.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>

namespace {

// One step darker than the panel's own grey, which is 192 in each channel.
const QColor Ground(191, 191, 191);
const QColor EmbossShadow(128, 128, 128);
const QColor EmbossLight(255, 255, 255);

// The symbols share their hues with the captions of their buttons.
const QColor Magenta = bgrColour(0x00C000C0);
const QColor Green = bgrColour(0x00008000);
const QColor Cyan = bgrColour(0x00C0C000);
const QColor Blue = bgrColour(0x00FF0000);
const QColor Red = bgrColour(0x000000C0);

struct Symbol
{
    QSize size;
    QPainterPath shape;
    QColor colour;
    // Straight edges stay crisp without smoothing; a disc needs it.
    bool smooth = false;
};

// Closing the path matters for the dimmed picture: a fill closes itself, but a stroked outline
// would lack its last edge. For Play that is the upright from (5, 18) back to (5, 4).
QPainterPath polygonPath(std::initializer_list<QPoint> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(points))));
    path.closeSubpath();
    return path;
}

QPainterPath rectPath(int x, int y, int w, int h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// The bar covers x 4 to 7 and the triangle begins at x 8. They must not overlap, since a path
// fills by the odd-even rule and a shared area would come out as a hole.
Symbol rewindSymbol()
{
    QPainterPath path = rectPath(4, 5, 3, 13);
    path.addPath(polygonPath({{8, 11}, {20, 4}, {20, 18}}));
    return {{25, 23}, path, Magenta};
}

Symbol forwardSymbol()
{
    QPainterPath path = polygonPath({{4, 4}, {16, 11}, {4, 18}});
    path.addPath(rectPath(18, 5, 3, 13));
    return {{25, 23}, path, Magenta};
}

Symbol playSymbol()
{
    return {{20, 22}, polygonPath({{5, 4}, {15, 11}, {5, 18}}), Green};
}

Symbol pauseSymbol()
{
    QPainterPath path = rectPath(5, 4, 4, 13);
    path.addPath(rectPath(11, 4, 4, 13));
    return {{20, 21}, path, Cyan};
}

Symbol stopSymbol()
{
    return {{23, 20}, rectPath(6, 4, 11, 11), Blue};
}

Symbol recordSymbol()
{
    QPainterPath path;
    path.addEllipse(QRectF(4, 4, 13, 13));
    return {{21, 21}, path, Red, true};
}

// 24-bit pictures, as the buttons' bitmaps were: no alpha, the ground colour all round.
QImage ground(const QSize &size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Ground);
    return image;
}

QPixmap litPicture(const Symbol &symbol)
{
    QImage image = ground(symbol.size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, symbol.smooth);
    p.setPen(Qt::NoPen);
    p.setBrush(symbol.colour);
    p.drawPath(symbol.shape);
    p.end();
    return QPixmap::fromImage(image);
}

// The look of a disabled control: the outline in shadow grey with a white copy one pixel
// down and right, as if pressed into the ground.
QPixmap dimmedPicture(const Symbol &symbol)
{
    QImage image = ground(symbol.size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, symbol.smooth);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(EmbossLight, 1));
    // The light copy goes first, so the shadow outline stays whole where the two cross.
    p.drawPath(symbol.shape.translated(1, 1));
    p.setPen(QPen(EmbossShadow, 1));
    p.drawPath(symbol.shape);
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

TransportPictures TransportPictures::draw()
{
    TransportPictures pictures;
    // Each symbol is paired with the addresses of its lit and dimmed members in the local
    // pictures, so the loop fills them in place before they are returned.
    const std::array<std::pair<Symbol, std::pair<QPixmap *, QPixmap *>>, 6> all = {{
        {rewindSymbol(), {&pictures.imgRewind, &pictures.imgRewindx}},
        {forwardSymbol(), {&pictures.imgForward, &pictures.imgForwardx}},
        {playSymbol(), {&pictures.imgPlay, &pictures.imgPlayx}},
        {pauseSymbol(), {&pictures.imgPause, &pictures.imgPausex}},
        {stopSymbol(), {&pictures.imgStop, &pictures.imgStopx}},
        {recordSymbol(), {&pictures.imgRecord, &pictures.imgRecordx}},
    }};
    for (const auto &[symbol, target] : all) {
        *target.first = litPicture(symbol);
        *target.second = dimmedPicture(symbol);
    }
    return pictures;
}

// The reference points into this object and is good only as long as it lives. Record leaves the
// switch for the final return, so a command added without a case would also get Record's picture.
const QPixmap &TransportPictures::lit(TransportCommand button) const
{
    switch (button) {
    case TransportCommand::Rewind:
        return imgRewind;
    case TransportCommand::Forward:
        return imgForward;
    case TransportCommand::Play:
        return imgPlay;
    case TransportCommand::Pause:
        return imgPause;
    case TransportCommand::Stop:
        return imgStop;
    case TransportCommand::Record:
        break;
    }
    return imgRecord;
}

const QPixmap &TransportPictures::dimmed(TransportCommand button) const
{
    switch (button) {
    case TransportCommand::Rewind:
        return imgRewindx;
    case TransportCommand::Forward:
        return imgForwardx;
    case TransportCommand::Play:
        return imgPlayx;
    case TransportCommand::Pause:
        return imgPausex;
    case TransportCommand::Stop:
        return imgStopx;
    case TransportCommand::Record:
        break;
    }
    return imgRecordx;
}
