/*
 * Checks how milliseconds are written as seconds, in tenths from a signed count and in hundredths
 * from an unsigned one. Tables of expected texts feed parameterised suites that pass the locale
 * themselves, so those cases do not depend on the machine's settings. A separate fixture changes
 * the process-wide default locale to test the call made without one, and puts the old one back.
 */
#include "app/format_seconds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <QLocale>

#include <limits>

namespace {

struct SecondsCase
{
    qint32 ms;
    const char *english;
    const char *german;
};

// gtest finds this by argument-dependent lookup and prints a failing case with it, instead of the
// bytes of the struct.
void PrintTo(const SecondsCase &c, std::ostream *out)
{
    *out << c.ms << " ms";
}

// Tenths round half away from zero, also where the decimal fraction has no exact double;
// large values get no group separator.
const SecondsCase Cases[] = {
    {0, "0.0", "0,0"},
    {49, "0.0", "0,0"},
    {50, "0.1", "0,1"},
    {500, "0.5", "0,5"},
    {949, "0.9", "0,9"},
    {950, "1.0", "1,0"},
    {1000, "1.0", "1,0"},
    {12345, "12.3", "12,3"},
    {35500, "35.5", "35,5"},
    {61000, "61.0", "61,0"},
    {61234, "61.2", "61,2"},
    {99950, "100.0", "100,0"},
    {123456789, "123456.8", "123456,8"},
    {std::numeric_limits<qint32>::max(), "2147483.6", "2147483,6"},
};

class FormatSecondsCases : public ::testing::TestWithParam<SecondsCase>
{
};

TEST_P(FormatSecondsCases, InEnglish)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FormatSeconds(GetParam().ms, english), QString::fromLatin1(GetParam().english));
}

TEST_P(FormatSecondsCases, InGerman)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatSeconds(GetParam().ms, german), QString::fromLatin1(GetParam().german));
}

// The milliseconds become the test's name, so a value may stand once in the table and must not be
// negative: gtest refuses duplicate names and a minus sign in them.
INSTANTIATE_TEST_SUITE_P(Milliseconds, FormatSecondsCases, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::to_string(info.param.ms); });

// Restores the default locale when the test ends.
class DefaultLocale : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(saved); }
    // A default-constructed QLocale is the default of that moment, so the fixture has saved it
    // before the test body sets another.
    const QLocale saved;
};

TEST_F(DefaultLocale, IsWhatTheReadOutsUse)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSeconds(12345), QStringLiteral("12,3"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(FormatSeconds(12345), QStringLiteral("12.3"));
}

TEST_F(DefaultLocale, AFrenchLocaleGroupsNothing)
{
    // French groups thousands with a space, which the read-outs never show.
    const QLocale french(QLocale::French, QLocale::France);
    EXPECT_EQ(FormatSeconds(123456789, french), QStringLiteral("123456,8"));
}

struct RecordTimeCase
{
    // Unsigned, so the range ends at 4294967295 ms: 4294967.295 s, which rounds up to 4294967.30.
    quint32 ms;
    const char *english;
    const char *german;
};

void PrintTo(const RecordTimeCase &c, std::ostream *out)
{
    *out << c.ms << " ms";
}

// Hundredths round half up; no minutes field however long the call, and no group separator.
const RecordTimeCase RecordTimes[] = {
    {0, "0.00", "0,00"},
    {4, "0.00", "0,00"},
    {5, "0.01", "0,01"},
    {102, "0.10", "0,10"},
    {995, "1.00", "1,00"},
    {1500, "1.50", "1,50"},
    {61005, "61.01", "61,01"},
    {75250, "75.25", "75,25"},
    {3600000, "3600.00", "3600,00"},
    {std::numeric_limits<quint32>::max(), "4294967.30", "4294967,30"},
};

class FormatRecordTimeCases : public ::testing::TestWithParam<RecordTimeCase>
{
};

TEST_P(FormatRecordTimeCases, InEnglishAndGerman)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatRecordTime(GetParam().ms, english), QString::fromLatin1(GetParam().english));
    EXPECT_EQ(FormatRecordTime(GetParam().ms, german), QString::fromLatin1(GetParam().german));
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, FormatRecordTimeCases, ::testing::ValuesIn(RecordTimes),
                         [](const auto &info) { return std::to_string(info.param.ms); });

} // namespace
