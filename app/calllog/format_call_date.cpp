#include "app/calllog/format_call_date.h"

#include "app/calllog/leading_number.h"

#include <QDate>
#include <QTime>

#include <array>
#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr int SecondsPerDay = 24 * 60 * 60;

// Two ASCII digits from position `at`, or none.
std::optional<int> twoDigits(QStringView text, qsizetype at)
{
    if (text.size() < at + 2)
        return std::nullopt;
    const QChar a = text[at];
    const QChar b = text[at + 1];
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return std::nullopt;
    return (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
}

// The date of the first six characters, MM-DD-YY read as month, day and year.
QDate stampDate(QStringView stamp)
{
    const std::optional<int> yy = twoDigits(stamp, 0);
    const std::optional<int> mm = twoDigits(stamp, 2);
    const std::optional<int> dd = twoDigits(stamp, 4);
    if (!yy || !mm || !dd)
        return QDate();
    const int year = *yy < 30 ? 2000 + *yy : 1900 + *yy;
    // QDate refuses a month or day out of range, 29 February of a common year included.
    return QDate(year, *mm, *dd);
}

// Up to two characters from position `at`, as a whole number; 0 when they are not one.
int wholeNumber(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return 0;
    return readLeadingNumber(text.sliced(at, std::min<qsizetype>(2, text.size() - at))).value_or(0);
}

QTime stampTime(QStringView stamp)
{
    const int seconds =
        wholeNumber(stamp, 6) * 3600 + wholeNumber(stamp, 8) * 60 + wholeNumber(stamp, 10);
    return QTime(0, 0).addSecs(((seconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay);
}

// The first run of the time-zone letter t that is not quoted literal text: its start and
// length, or -1.
std::pair<qsizetype, qsizetype> timeZoneField(QStringView format)
{
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'')
            quoted = !quoted;
        else if (!quoted && format[i] == u't') {
            qsizetype end = i;
            while (end < format.size() && format[end] == u't')
                ++end;
            return {i, end - i};
        }
    }
    return {-1, 0};
}

} // namespace

QString callTimeFormat(const QLocale &locale)
{
    // Each time-zone field goes with the spaces, brackets and punctuation that part it from the
    // other fields ("h:mm:ss AP t", "t HH:mm:ss", "H:mm:ss (t)", "h:mm:ss AP, t"); between two
    // fields one space is left.
    const auto isSeparator = [](QChar c) { return !c.isLetter() && c != u'\''; };
    QString format = locale.timeFormat(QLocale::LongFormat);
    for (auto [at, length] = timeZoneField(format); at >= 0;
         std::tie(at, length) = timeZoneField(format)) {
        qsizetype begin = at;
        qsizetype end = at + length;
        while (begin > 0 && isSeparator(format[begin - 1]))
            --begin;
        while (end < format.size() && isSeparator(format[end]))
            ++end;
        if (begin > 0 && end < format.size())
            format.replace(begin, end - begin, QStringLiteral(" "));
        else
            format.remove(begin, end - begin);
    }
    return format;
}

CallDateFormatter::CallDateFormatter(const QLocale &locale)
    : m_locale(locale), m_timeFormat(callTimeFormat(locale))
{
}

QString CallDateFormatter::format(const QString &stamp) const
{
    static const std::array<QString, 7> weekdays = {
        QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    const QDate date = stampDate(stamp);
    QString text;
    text.reserve(32);
    if (date.isValid())
        text += weekdays[date.dayOfWeek() - 1];
    text += QLatin1String(", ");
    if (date.isValid())
        text += QString::number(date.month());
    text += u'/';
    if (date.isValid())
        text += QString::number(date.day());
    text += u'/';
    if (date.isValid())
        text += QString::number(date.year()).right(2);
    text += u' ';
    text += m_locale.toString(stampTime(stamp), m_timeFormat);
    return text;
}

QString FormatCallDate(const QString &stamp, const QLocale &locale)
{
    return CallDateFormatter(locale).format(stamp);
}
