#include "app/calllog/format_call_date.h"

#include "app/calllog/leading_number.h"
#include "app/calllog/reused_text.h"

#include <QDate>
#include <QTime>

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

// The time of day of the three pairs after the date, as a clock shows their sum.
int stampSeconds(QStringView stamp)
{
    const int seconds =
        wholeNumber(stamp, 6) * 3600 + wholeNumber(stamp, 8) * 60 + wholeNumber(stamp, 10);
    return ((seconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
}

void appendNumber(QString &text, int n, int digits = 1)
{
    char16_t buffer[12];
    int length = 0;
    do {
        buffer[length++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0 || length < digits);
    while (length > 0)
        text += QChar(buffer[--length]);
}

// Where the format's one seconds field lies, a run of "s" that is not quoted text; -1 when
// there is none, or more than one.
std::pair<qsizetype, qsizetype> secondsField(QStringView format)
{
    std::pair<qsizetype, qsizetype> found{-1, 0};
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || format[i] != u's')
            continue;
        if (found.first >= 0)
            return {-1, 0};
        qsizetype end = i;
        while (end < format.size() && format[end] == u's')
            ++end;
        found = {i, end - i};
        i = end - 1;
    }
    return found.second <= 2 ? found : std::pair<qsizetype, qsizetype>{-1, 0};
}

// Stands for the seconds in the marked format: no format letter, and no text a locale writes.
constexpr QChar SecondsMarker = u'\uE000';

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
    const auto [at, length] = secondsField(m_timeFormat);
    if (at < 0)
        return;
    m_secondsField = m_timeFormat.mid(at, length);
    m_markedFormat = m_timeFormat;
    m_markedFormat.replace(at, length, SecondsMarker);
    m_minutes.resize(24 * 60);
    m_seconds.resize(60);
}

void CallDateFormatter::appendTime(QString &text, int hour, int minute, int second) const
{
    const QTime time(hour, minute, second);
    if (m_markedFormat.isEmpty()) {
        text += m_locale.toString(time, m_timeFormat);
        return;
    }
    MinuteText &part = m_minutes[std::size_t(hour * 60 + minute)];
    if (!part.made) {
        part.made = true;
        const QString marked = m_locale.toString(QTime(hour, minute), m_markedFormat);
        const qsizetype at = marked.indexOf(SecondsMarker);
        part.marked = at >= 0 && marked.indexOf(SecondsMarker, at + 1) < 0;
        if (part.marked) {
            part.before = marked.left(at);
            part.after = marked.mid(at + 1);
        }
    }
    if (!part.marked) {
        text += m_locale.toString(time, m_timeFormat);
        return;
    }
    QString &seconds = m_seconds[std::size_t(second)];
    if (seconds.isNull())
        seconds = m_locale.toString(QTime(0, 0, second), m_secondsField);
    text += part.before;
    text += seconds;
    text += part.after;
}

QString CallDateFormatter::format(QStringView stamp) const
{
    QString text;
    formatInto(text, stamp);
    return text;
}

void CallDateFormatter::formatInto(QString &text, QStringView stamp) const
{
    const QDate date = stampDate(stamp);
    const int seconds = stampSeconds(stamp);
    // Put together in storage kept from call to call, then copied over the text.
    QString &built = m_built;
    built.truncate(0);
    if (date.isValid())
        built += callWeekdayName(date.dayOfWeek());
    built += QLatin1String(", ");
    if (date.isValid())
        appendNumber(built, date.month());
    built += u'/';
    if (date.isValid())
        appendNumber(built, date.day());
    built += u'/';
    if (date.isValid())
        appendNumber(built, date.year() % 100, 2);
    built += u' ';
    appendTime(built, seconds / 3600, seconds / 60 % 60, seconds % 60);
    assignText(text, built);
}

const QString &callWeekdayName(int dayOfWeek)
{
    static const QString names[7] = {
        QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    return names[dayOfWeek - 1];
}

bool hasCallDate(QStringView stamp)
{
    return stampDate(stamp).isValid();
}

QString FormatCallDate(const QString &stamp, const QLocale &locale)
{
    return CallDateFormatter(locale).format(stamp);
}
