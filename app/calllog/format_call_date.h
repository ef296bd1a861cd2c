#pragma once

#include <QLocale>
#include <QString>

#include <vector>

// The text of the "Date & Time" column for a stamp YYMMDDHHNNSS:
//   weekday ", " month "/" day "/" two-digit year " " time of day
// 960717143005 gives "Wed, 7/17/96 2:30:05 PM" under US English. The date is read from the
// first six characters as month MM, day DD and year YY, each two digits; the year lies in
// 1930-2029, which only the weekday shows. When they make no date, the weekday, month, day and
// year are left empty and the separators stay. Hours, minutes and seconds are the three pairs of
// characters after them, each read as a whole number (0 when it is not one), and make a time
// of day as a clock would show their sum (25 hours is 1 AM). The weekday names are the English
// "Sun" to "Sat"; the time of day is in the locale's time format with seconds.
QString FormatCallDate(const QString &stamp, const QLocale &locale = QLocale());
// The weekday names FormatCallDate writes, by QDate::dayOfWeek (1 Monday to 7 Sunday).
const QString &callWeekdayName(int dayOfWeek);

// Whether a stamp's first six characters make a date, read as FormatCallDate reads them. A
// call whose stamp makes none has no date and time to show: the text FormatCallDate gives it
// would be its separators alone.
bool hasCallDate(QStringView stamp);

// The locale's time format with seconds: its long format without the time zone, which no call
// name records (US English "h:mm:ss AP"). Qt's short format leaves out the seconds.
QString callTimeFormat(const QLocale &locale);

// FormatCallDate for many stamps in one locale, as a load of the calls folder makes them: the
// time format is worked out once, and the locale formats each minute of the day and each second
// once, the texts put together from those (the same texts the locale gives for the whole time).
// For the GUI thread: it keeps what it has formatted.
class CallDateFormatter
{
public:
    explicit CallDateFormatter(const QLocale &locale = QLocale());
    QString format(QStringView stamp) const;
    // The same text written over `text`, whose storage is used again where it is large enough.
    void formatInto(QString &text, QStringView stamp) const;

private:
    void appendTime(QString &text, int hour, int minute, int second) const;

    QLocale m_locale;
    QString m_timeFormat;
    // The time format with its seconds field replaced by a marker, and the field itself;
    // empty when the format has no single seconds field to take apart.
    QString m_markedFormat;
    QString m_secondsField;
    // By minute of the day: the text before and after the seconds, made when first needed.
    struct MinuteText
    {
        bool made = false;
        bool marked = false;
        QString before;
        QString after;
    };
    mutable std::vector<MinuteText> m_minutes;
    mutable std::vector<QString> m_seconds;
    mutable QString m_built;
};
