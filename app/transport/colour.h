#pragma once

#include <QColor>
#include <QtGlobal>

// The layouts write colours as Windows colour values, &H00BBGGRR&: blue in the high byte, red
// in the low one. Reading them through this keeps the values in the code as they are written.
constexpr QRgb fromBgr(quint32 bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline QColor bgrColour(quint32 bgr)
{
    return QColor(fromBgr(bgr));
}

// The grounds of the time read-outs.
inline constexpr quint32 LightYellow = 0x00C0FFFF; // lblTotal
inline constexpr quint32 LightGreen = 0x00C0FFC0;  // lblCurrent, showing the position
inline constexpr quint32 LightCyan = 0x00FFFFC0;   // lblSelection
inline constexpr quint32 LightRed = 0x00C0C0FF;    // lblCurrent, showing the record time
