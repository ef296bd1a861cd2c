// The "Date & Time" text of a stamp, under locales the tests fix.
#include "app/calllog/format_call_date.h"

#include <QTime>

#include "tests/app/calllog/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// Passed explicitly or set as the default, so the expected texts do not depend on the language of
// the machine running the tests.
const QLocale UsEnglish(QLocale::English, QLocale::UnitedStates);

TEST(FormatCallDate, StampsUnderUsEnglish)
{
    // A stamp is read by position, two characters each for year, month, day, hour, minute and
    // second: 96 07 17 14 30 05 is 2:30:05 PM on July 17, 1996.
    struct Case
    {
        const char *stamp;
        const char *text;
    };
    // Year 29 is 2029 and year 30 is 1930, so February 29 exists for 00 (2000) but not for 30.
    // Date and time are judged apart: a bad date still shows its time. The time is a sum of
    // seconds taken round the day: 00 99 99 is 5940 + 99 = 6039 seconds, or 1:40:39; hour 25
    // becomes 1; hour -1 becomes 23. Characters after the twelfth are ignored.
    for (const Case &c : {
             Case{"960717143005", "Wed, 7/17/96 2:30:05 PM"},
             Case{"961231235959", "Tue, 12/31/96 11:59:59 PM"},
             Case{"050102030405", "Sun, 1/2/05 3:04:05 AM"},
             // Two-digit years lie in 1930-2029: this century's calls show their weekday.
             Case{"000101000000", "Sat, 1/1/00 12:00:00 AM"},
             Case{"250101120000", "Wed, 1/1/25 12:00:00 PM"},
             Case{"291231000000", "Mon, 12/31/29 12:00:00 AM"},
             Case{"300101000000", "Wed, 1/1/30 12:00:00 AM"},
             Case{"990101000000", "Fri, 1/1/99 12:00:00 AM"},
             Case{"000229000000", "Tue, 2/29/00 12:00:00 AM"},
             // No date: the weekday, month, day and year stay empty, the separators do not.
             Case{"961317143005", ", // 2:30:05 PM"},
             Case{"960732143005", ", // 2:30:05 PM"},
             Case{"960017143005", ", // 2:30:05 PM"},
             Case{"300229000000", ", // 12:00:00 AM"},
             Case{"9a0717143005", ", // 2:30:05 PM"},
             Case{" 60717143005", ", // 2:30:05 PM"},
             Case{"9607", ", // 12:00:00 AM"},
             Case{"", ", // 12:00:00 AM"},
             // Parts of the time that are no number count 0; the sum is a time of day.
             Case{"960717ab3005", "Wed, 7/17/96 12:30:05 AM"},
             Case{"96071714", "Wed, 7/17/96 2:00:00 PM"},
             Case{"960717250000", "Wed, 7/17/96 1:00:00 AM"},
             Case{"960717009999", "Wed, 7/17/96 1:40:39 AM"},
             Case{"960717-10000", "Wed, 7/17/96 11:00:00 PM"},
             Case{"960717143005 and more", "Wed, 7/17/96 2:30:05 PM"},
         }) {
        EXPECT_EQ(FormatCallDate(QString::fromUtf8(c.stamp), UsEnglish), QString::fromUtf8(c.text))
            << c.stamp;
    }
}

// Only the time changes with the locale. The weekday stays English and the date stays
// month/day/year, even for locales that write dates otherwise.
TEST(FormatCallDate, TheTimeOfDayFollowsTheLocale)
{
    struct Case
    {
        QLocale locale;
        const char *text;
    };
    for (const Case &c : {
             Case{QLocale(QLocale::German, QLocale::Germany), "Wed, 7/17/96 14:30:05"},
             Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "Wed, 7/17/96 14:30:05"},
             Case{QLocale(QLocale::Chinese, QLocale::China), "Wed, 7/17/96 14:30:05"},
             Case{QLocale(QLocale::Korean, QLocale::SouthKorea),
                  "Wed, 7/17/96 \uc624\ud6c4 2\uc2dc 30\ubd84 5\ucd08"},
         }) {
        EXPECT_EQ(FormatCallDate(QStringLiteral("960717143005"), c.locale),
                  QString::fromUtf8(c.text))
            << c.locale.name().toStdString();
    }
}

TEST(FormatCallDate, UsesTheDefaultLocale)
{
    // The default locale is shared by the whole process, so the German text is kept aside and US
    // English set before anything is checked. The second call then gives another text for the same
    // stamp, which shows that the default is read at each call and not remembered.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = FormatCallDate(QStringLiteral("960717143005"));
    QLocale::setDefault(UsEnglish);
    EXPECT_EQ(german, QStringLiteral("Wed, 7/17/96 14:30:05"));
    EXPECT_EQ(FormatCallDate(QStringLiteral("960717143005")),
              QStringLiteral("Wed, 7/17/96 2:30:05 PM"));
}

// The result is a format pattern, not a formatted time. Whether hours are padded, and where the
// AM/PM mark stands, must come through unchanged from the locale.
TEST(CallTimeFormat, IsTheLongFormatWithoutTheTimeZone)
{
    struct Case
    {
        QLocale locale;
        const char *format;
    };
    for (const Case &c : {
             Case{UsEnglish, "h:mm:ss AP"},
             Case{QLocale(QLocale::German, QLocale::Germany), "HH:mm:ss"},
             Case{QLocale(QLocale::Chinese, QLocale::China), "HH:mm:ss"},
             Case{QLocale(QLocale::Persian, QLocale::Iran), "H:mm:ss"},
             Case{QLocale(QLocale::Korean, QLocale::SouthKorea), "AP h\uc2dc m\ubd84 s\ucd08"},
             Case{QLocale::c(), "HH:mm:ss"},
             Case{QLocale(QLocale::Albanian, QLocale::Albania), "h:mm:ss AP"},
             Case{QLocale(QLocale::Catalan, QLocale::Spain), "H:mm:ss"},
         }) {
        // A failure prints the locale's full long format too, as the expected text is that format
        // less its zone.
        EXPECT_EQ(callTimeFormat(c.locale), QString::fromUtf8(c.format))
            << c.locale.name().toStdString() << " "
            << c.locale.timeFormat(QLocale::LongFormat).toStdString();
    }
}

// In every locale the format keeps hours, minutes and seconds, and its text is the long
// format's text less the time zone and what parted it from the time.
TEST(CallTimeFormat, EveryLocaleShowsTheSecondsAndNoTimeZone)
{
    // An hour after noon tells 12-hour from 24-hour formats, and a second below ten shows whether
    // padding is kept.
    const QTime time(14, 30, 5);
    // Characters that may stand between the time and its zone, brackets included. None may be left
    // at either end once the zone is cut off.
    const QString parting = QStringLiteral(" ,;([)]");
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry)) {
        const QString format = callTimeFormat(locale);
        const std::string name = locale.name().toStdString() + " " + format.toStdString();
        EXPECT_TRUE(format.contains(u's') && format.contains(u'm') &&
                    (format.contains(u'h') || format.contains(u'H')))
            << name;
        // "t" is the pattern letter for the time zone in Qt's time formats.
        EXPECT_FALSE(format.contains(u't')) << name;
        const QString shown = locale.toString(time, format);
        // Must hold before the checks below: an empty text is contained in every other, and
        // `front()` and `back()` need at least one character.
        ASSERT_FALSE(shown.isEmpty()) << name;
        // Contained and not equal, since the full text still has the zone, on whichever side the
        // locale writes it.
        EXPECT_TRUE(locale.toString(time, locale.timeFormat(QLocale::LongFormat)).contains(shown))
            << name;
        EXPECT_FALSE(parting.contains(shown.front()) || parting.contains(shown.back())) << name;
    }
}

// The formatter of a whole load puts each time together from the texts of its minute and its
// second; in every locale that is the text the locale gives for the time itself.
TEST(CallDateFormatter, GivesTheLocalesOwnTextForEveryTime)
{
    // 24 hours by 6 minutes by 5 seconds, 720 times for each locale. Every hour is there for the
    // AM/PM texts, midnight and noon; the minutes and seconds cover one digit, two digits and both
    // ends of the range.
    std::vector<QTime> times;
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute : {0, 1, 9, 10, 30, 59})
            for (int second : {0, 5, 9, 10, 59})
                times.emplace_back(hour, minute, second);
    }
    for (const QLocale &locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry)) {
        // One formatter serves all 720 times, as in a load, so a text kept from one time and
        // wrongly used for another would show.
        const CallDateFormatter formatter(locale);
        const QString format = callTimeFormat(locale);
        for (const QTime &time : times) {
            // The stamp needs plain ASCII digits whatever the locale, which QTime's own toString
            // gives; the expected text below goes through the locale and gets its digits.
            const QString stamp =
                QStringLiteral("960717") + time.toString(QStringLiteral("HHmmss"));
            // Fatal, so that one broken locale stops the test with its first wrong time instead of
            // reporting hundreds.
            ASSERT_EQ(formatter.format(stamp),
                      QStringLiteral("Wed, 7/17/96 ") + locale.toString(time, format))
                << locale.name().toStdString() << " " << stamp.toStdString();
        }
    }
}

} // namespace
