/*
 * Converts dialog layouts to pixels by measuring the font they are given in.
 */
#include "platform/ole/dialog_units.h"

#include <QFontMetrics>

QFont dialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRect dialogUnitsToPixels(const QFont &font, const QRect &units)
{
    const QFontMetrics metrics(font);
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    // Multiplying before dividing keeps precision: at a 6-pixel average width, 50 units give 300 /
    // 4 = 75.
    return QRect(units.x() * baseX / 4, units.y() * baseY / 8, units.width() * baseX / 4,
                 units.height() * baseY / 8);
}
