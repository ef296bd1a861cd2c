#pragma once

#include "platform/ole/hresult.h"

#include <QString>

// A result code as messages show it: 0x and eight upper-case hex digits, the way the codes are
// listed in the control's documentation.
inline QString hresultText(HRESULT hr)
{
    return QStringLiteral("0x") +
           QString::number(std::uint32_t(hr), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
