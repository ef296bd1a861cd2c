#pragma once

#include <QFont>
#include <QRect>

// Dialog layouts are given in dialog units of their font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
QFont dialogFont(); // MS Sans Serif 8 point, or the nearest sans-serif face
QRect dialogUnitsToPixels(const QFont &font, const QRect &units);
