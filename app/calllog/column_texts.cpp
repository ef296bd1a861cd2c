#include "app/calllog/column_texts.h"

#include "app/calllog/format_call_date.h"
#include "app/format_seconds.h"

#include <QTime>

#include <utility>

QString widestCallDateText(const QLocale &locale, const QFontMetrics &metrics)
{
    // The n from `from` to `to` whose text(n) is widest.
    const auto widest = [&](int from, int to, const auto &text) {
        QString best = text(from);
        int bestWidth = metrics.horizontalAdvance(best);
        for (int n = from + 1; n <= to; ++n) {
            QString candidate = text(n);
            if (const int width = metrics.horizontalAdvance(candidate); width > bestWidth) {
                best = std::move(candidate);
                bestWidth = width;
            }
        }
        return best;
    };
    const auto number = [](int digits) {
        return [digits](int n) { return QString::number(n).rightJustified(digits, u'0'); };
    };
    const QString format = callTimeFormat(locale);
    const auto timeText = [&](int hour, int minute, int second) {
        return locale.toString(QTime(hour, minute, second), format);
    };
    // The seconds that write widest, found apart from the hour and minute they are read with.
    int second = 0;
    for (int s = 1, widestSoFar = metrics.horizontalAdvance(timeText(0, 0, 0)); s < 60; ++s)
        if (const int width = metrics.horizontalAdvance(timeText(0, 0, s)); width > widestSoFar) {
            second = s;
            widestSoFar = width;
        }
    // Hours and minutes together: a locale's hour may carry its AM or PM, whose width goes
    // with the hour.
    const QString time =
        widest(0, 24 * 60 - 1, [&](int m) { return timeText(m / 60, m % 60, second); });
    const QString weekday = widest(1, 7, callWeekdayName);
    return weekday + QLatin1String(", ") + widest(1, 12, number(1)) + u'/' +
           widest(1, 31, number(1)) + u'/' + widest(0, 99, number(2)) + u' ' + time;
}

QString callLengthText(qint32 ms, const QLocale &locale)
{
    return FormatSeconds(ms, locale) + QLatin1String("  ");
}

QString keptLengthText(qint32 keptMs, qint32 wholeMs, const QLocale &locale)
{
    return FormatSeconds(keptMs, locale) + QLatin1String(" / ") + callLengthText(wholeMs, locale);
}

QString keptLengthWords(qint32 keptMs, qint32 wholeMs, const QLocale &locale)
{
    return FormatSeconds(keptMs, locale) + QLatin1String(" kept of ") +
           FormatSeconds(wholeMs, locale);
}

namespace {

// Of the texts text(ms) gives for lengths of five digits, the tenth and the separator, all of
// one digit, the one the font draws widest.
template <typename Text> QString widestOfOneDigit(const QFontMetrics &metrics, const Text &text)
{
    QString best;
    for (qint32 digit = 0; digit <= 9; ++digit) {
        QString candidate = text(digit * 11111100);
        if (metrics.horizontalAdvance(candidate) > metrics.horizontalAdvance(best))
            best = std::move(candidate);
    }
    return best;
}

} // namespace

QString widestCallLengthText(const QLocale &locale, const QFontMetrics &metrics)
{
    return widestOfOneDigit(metrics, [&](qint32 ms) { return callLengthText(ms, locale); });
}

QString widestKeptLengthText(const QLocale &locale, const QFontMetrics &metrics)
{
    return widestOfOneDigit(metrics, [&](qint32 ms) { return keptLengthText(ms, ms, locale); });
}
