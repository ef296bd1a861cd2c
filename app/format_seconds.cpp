#include "app/format_seconds.h"

#include <cstdlib>

namespace {

// A whole number of hundredths or tenths as seconds with that many decimals.
QString decimalText(quint64 parts, quint64 perSecond, int decimals, const QLocale &locale)
{
    QString text = QString::number(parts / perSecond);
    text += locale.decimalPoint();
    text += QStringLiteral("%1").arg(parts % perSecond, decimals, 10, QLatin1Char('0'));
    return text;
}

} // namespace

QString FormatSeconds(qint32 ms, const QLocale &locale)
{
    // In whole tenths, so that 50 ms is 0.1 and 950 ms is 1.0: the nearest double to 0.95 lies
    // below it and would round down. 64 bits hold the magnitude of the lowest 32-bit value.
    const qint64 magnitude = std::llabs(qint64(ms));
    const quint64 tenths = quint64(magnitude + 50) / 100;
    QString text;
    if (ms < 0 && tenths > 0)
        text += locale.negativeSign();
    return text + decimalText(tenths, 10, 1, locale);
}

QString FormatRecordTime(quint32 ms, const QLocale &locale)
{
    return decimalText((quint64(ms) + 5) / 10, 100, 2, locale);
}
