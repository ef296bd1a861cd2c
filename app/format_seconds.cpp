#include "app/format_seconds.h"

#include <cstdlib>

namespace {

// A whole number of hundredths or tenths as seconds with that many decimals. Written out digit
// by digit: the record time is formatted ten times a second, and number() and arg() through
// the locale cost more than drawing it.
QString decimalText(quint64 parts, quint64 perSecond, int decimals, const QLocale &locale)
{
    char16_t reversed[64];
    int n = 0;
    quint64 fraction = parts % perSecond;
    for (int i = 0; i < decimals; ++i, fraction /= 10)
        reversed[n++] = char16_t(u'0' + fraction % 10);
    const QString point = locale.decimalPoint();
    for (qsizetype i = point.size(); i-- > 0;)
        reversed[n++] = point.at(i).unicode();
    quint64 whole = parts / perSecond;
    do {
        reversed[n++] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    QString text(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        text[i] = QChar(reversed[n - 1 - i]);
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
