#pragma once

#include <QLocale>
#include <QString>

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

// The locale's time format with seconds: its long format without the time zone, which no call
// name records (US English "h:mm:ss AP"). Qt's short format leaves out the seconds.
QString callTimeFormat(const QLocale &locale);

// FormatCallDate for many stamps in one locale, as a load of the calls folder makes them: the
// time format is worked out once.
class CallDateFormatter
{
public:
    explicit CallDateFormatter(const QLocale &locale = QLocale());
    QString format(const QString &stamp) const;

private:
    QLocale m_locale;
    QString m_timeFormat;
};
