#include "app/transport/format_seconds.h"

#include <cstdlib>

QString FormatSeconds(qint32 ms, const QLocale &locale)
{
    // In whole tenths, so that 50 ms is 0.1 and 950 ms is 1.0: the nearest double to 0.95 lies
    // below it and would round down. 64 bits hold the magnitude of the lowest 32-bit value.
    const qint64 magnitude = std::llabs(qint64(ms));
    const qint64 tenths = (magnitude + 50) / 100;
    QString text;
    if (ms < 0 && tenths > 0)
        text += locale.negativeSign();
    text += QString::number(tenths / 10);
    text += locale.decimalPoint();
    text += QString::number(tenths % 10);
    return text;
}
