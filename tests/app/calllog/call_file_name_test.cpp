// Call file names: the values cut out of a name, the names of the three stages, and the number
// reader behind the length.
#include "app/calllog/call_file_name.h"
#include "app/calllog/call_stamp.h"
#include "app/calllog/leading_number.h"

#include <QDateTime>

#include "tests/app/calllog/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

// Wraps the decoded text in an optional, so a case can tell a value that was cut and is empty,
// text(""), from one that was not found, none. The parser keeps the two apart: "» 960717143005
// µ45230.wav" has an empty description, while a name without "»" has none.
std::optional<QString> text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct ParseCase
{
    const char *what;
    const char *name;
    std::optional<QString> description;
    std::optional<QString> stamp;
    // No value and 0 are different answers: a number too large for qint32, or a "µ" too near the
    // end of the name, gives no value, while a length without digits, as in "µabc.wav", gives 0.
    std::optional<qint32> lengthMs;
};

// GoogleTest finds this overload through the type's namespace and uses it when it prints the
// parameter. Without it, a struct with no printer of its own is shown as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.what;
}

class ParseCallFileNameTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseCallFileNameTest, CutsTheThreeValues)
{
    const ParseCase &c = GetParam();
    const CallFileFields fields = ParseCallFileName(QString::fromUtf8(c.name));
    EXPECT_EQ(fields.Description, c.description);
    EXPECT_EQ(fields.Stamp, c.stamp);
    EXPECT_EQ(fields.LengthMs, c.lengthMs);
}

const std::optional<QString> none;
const std::optional<qint32> noLength;

// The expectations follow from two cuts at the first "»" and the first "µ". A "µ" ahead of the "»"
// leaves no stamp, yet the length is still read right behind it: "Take µ2» …" gives 2, since
// reading stops at the "»", and "5µs delay» …" gives 0, since an "s" comes first. With no "µ" the
// number is read from the start of the name, so "12345678.wav" gives 12345678 and "NEW »
// 960717143005 .wav" gives 0. The extension is dropped as four characters whatever they are, so
// ".WAV" works as well.
INSTANTIATE_TEST_SUITE_P(
    Names, ParseCallFileNameTest,
    ::testing::Values(
        ParseCase{"stage 1, while recording: no stamp, length 0", "NEW » 960717143005 .wav",
                  text("NEW"), none, 0},
        ParseCase{"stage 2, recorded", "NEW » 960717143005 µ45230.wav", text("NEW"),
                  text("960717143005"), 45230},
        ParseCase{"stage 3, described", "Caller One» 960717143005 µ45230.wav", text("Caller One"),
                  text("960717143005"), 45230},
        ParseCase{"stage 3 described NEW again", "NEW» 960717143005 µ45230.wav", text("NEW"),
                  text("960717143005"), 45230},
        ParseCase{"empty description", "» 960717143005 µ45230.wav", text(""), text("960717143005"),
                  45230},
        ParseCase{"» in the description cuts at the first", "A»B» 960717143005 µ45230.wav",
                  text("A"), text("B» 960717143005"), 45230},
        ParseCase{"µ in the description: no stamp, and the length is read after it",
                  "5µs delay» 960717143005 µ45230.wav", text("5µs delay"), none, 0},
        ParseCase{"µ in the description before digits", "Take µ2» 960717143005 µ45230.wav",
                  text("Take µ2"), none, 2},
        ParseCase{"µ among the last three characters: no length", "Call» 960717143005 .wµv",
                  text("Call"), text("960717143005 .w"), noLength},
        ParseCase{"µ as the last character", "Call» 960717143005 .waµ", text("Call"),
                  text("960717143005 .wa"), noLength},
        ParseCase{"µ the fourth last character: an empty number", "Call» 9607 µ.wav", text("Call"),
                  text("9607"), 0},
        ParseCase{"µ before »: no stamp", "Aµ12 »960717143005.wav", text("Aµ12"), none, 12},
        ParseCase{"no » at all: the stamp starts the name", "960717143005 µ45230.wav", none,
                  text("960717143005"), 45230},
        ParseCase{"neither separator: the name less .wav gives the length", "12345678.wav", none,
                  none, 12345678},
        ParseCase{"a 20-digit length: no value", "Call» 960717143005 µ12345678901234567890.wav",
                  text("Call"), text("960717143005"), noLength},
        ParseCase{"the longest length", "Call» 960717143005 µ2147483647.wav", text("Call"),
                  text("960717143005"), 2147483647},
        ParseCase{"one past the longest: no value", "Call» 960717143005 µ2147483648.wav",
                  text("Call"), text("960717143005"), noLength},
        ParseCase{"spaces in the length are skipped", "Call» 960717143005 µ 45 230 .wav",
                  text("Call"), text("960717143005"), 45230},
        ParseCase{"a length that is no number", "Call» 960717143005 µabc.wav", text("Call"),
                  text("960717143005"), 0},
        ParseCase{"spaces around the values", "  Call  »  960717143005  µ45230.wav", text("Call"),
                  text("960717143005"), 45230},
        ParseCase{"other white space is kept", "\tCall\t» 960717143005 µ1.wav", text("\tCall\t"),
                  text("960717143005"), 1},
        ParseCase{"a name of three characters", "µab", none, text(""), noLength},
        ParseCase{"the empty name", "", none, none, noLength},
        ParseCase{"upper-case extension is four characters too", "Call» 9607 µ100.WAV",
                  text("Call"), text("9607"), 100}));

// "»" and "µ" are two bytes each in UTF-8 and one character each to the name.
TEST(CallFileName, SeparatorsAreOneCharacterEach)
{
    const QString name = QString::fromUtf8("NEW » 960717143005 µ45230.wav");
    // Two separators with one extra byte each: 29 characters become 31 bytes. Positions found in
    // the QString therefore must not be used on its UTF-8 form.
    EXPECT_EQ(name.toUtf8().size(), name.size() + 2);
    EXPECT_EQ(name.size(), 29);
    EXPECT_EQ(name.indexOf(DescriptionEnd), 4);
    EXPECT_EQ(name.indexOf(StampEnd), 19);
}

TEST(CallFileName, StartFinalAndEditedNames)
{
    const QDateTime start(QDate(1996, 7, 17), QTime(14, 30, 5));
    const QString startName = CallStartName(start);
    EXPECT_EQ(startName, QString::fromUtf8("NEW » 960717143005 .wav"));
    // Single-digit parts are padded to two digits, so the stamp stays twelve digits long:
    // 2005-01-02 03:04:05 becomes 050102030405.
    EXPECT_EQ(CallStartName(QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5))),
              QString::fromUtf8("NEW » 050102030405 .wav"));
    // The length goes in as "µ" and its digits just before the extension; the rest of the start
    // name, with its space after the stamp, is left as it was.
    const QString finalName = CallFinalName(startName, 45230);
    EXPECT_EQ(finalName, QString::fromUtf8("NEW » 960717143005 µ45230.wav"));
    // Working on a full path alike.
    EXPECT_EQ(CallFinalName(QStringLiteral("/p/Calls/") + startName, 0),
              QString::fromUtf8("/p/Calls/NEW » 960717143005 µ0.wav"));

    struct Case
    {
        const char *oldName;
        const char *description;
        const char *newName;
    };
    // The new description is trimmed and takes the place of the text before the "»"; what follows
    // the separator is kept, with or without a length. Setting "NEW" gives "NEW»", without the
    // space that a fresh "NEW »" has. A name without a "»" gets none added: the trimmed name
    // simply follows the description, as in "Taggedrecorded elsewhere.wav".
    for (const Case &c : {
             Case{"NEW » 960717143005 µ45230.wav", "Caller One",
                  "Caller One» 960717143005 µ45230.wav"},
             Case{"NEW » 960717143005 µ45230.wav", "NEW", "NEW» 960717143005 µ45230.wav"},
             Case{"NEW » 960717143005 µ45230.wav", "  padded  ", "padded» 960717143005 µ45230.wav"},
             Case{"NEW » 960717143005 µ45230.wav", "", "» 960717143005 µ45230.wav"},
             Case{"Caller One» 960717143005 µ45230.wav", "Two» x",
                  "Two» x» 960717143005 µ45230.wav"},
             Case{"NEW » 960717143005 .wav", "Unfinished", "Unfinished» 960717143005 .wav"},
             Case{" recorded elsewhere.wav ", "Tagged", "Taggedrecorded elsewhere.wav"},
         }) {
        EXPECT_EQ(CallEditedName(QString::fromUtf8(c.oldName), QString::fromUtf8(c.description)),
                  QString::fromUtf8(c.newName))
            << c.oldName << " / " << c.description;
    }
    // Every stage parses back to what it was made from.
    const CallFileFields described =
        ParseCallFileName(CallEditedName(finalName, QStringLiteral("Caller One")));
    EXPECT_EQ(described.Description, QStringLiteral("Caller One"));
    EXPECT_EQ(described.Stamp, QStringLiteral("960717143005"));
    EXPECT_EQ(described.LengthMs, 45230);
}

// What counts is a "µ" somewhere behind the "»". "5 µs delay» 960717143005 µ1000.wav" is final
// here, although ParseCallFileName cuts at the first "µ" and finds no stamp in a name of that
// shape. Without a "»", a "µ1000" does not make a name final.
TEST(CallFileName, OnlyANameWithALengthBehindItsStampIsFinal)
{
    struct Case
    {
        const char *name;
        bool final;
    };
    for (const Case &c : {
             Case{"NEW » 960717143005 µ45230.wav", true},
             Case{"Caller One» 960717143005 µ0.wav", true},
             Case{"NEW » 960717143005 .wav", false},
             // A "µ" in the description is no length.
             Case{"5 µs delay» 960717143005 .wav", false},
             Case{"5 µs delay» 960717143005 µ1000.wav", true},
             Case{"recorded elsewhere µ1000.wav", false},
             Case{"recorded elsewhere.wav", false},
         }) {
        EXPECT_EQ(hasFinalName(QString::fromUtf8(c.name)), c.final) << c.name;
    }
}

// A description that holds either separator would be read back cut at it.
TEST(CallFileName, ADescriptionWithASeparatorIsNoDescription)
{
    struct Case
    {
        const char *description;
        bool fits;
    };
    for (const Case &c : {
             Case{"Caller One", true},
             Case{"", true},
             Case{"5 us delay / ms", true},
             Case{"Two» x", false},
             Case{"»", false},
             Case{"5 µs delay", false},
             Case{"µ", false},
             // Characters near them are kept apart: « and the micro sign's look-alike μ.
             Case{"«quoted» ", false},
             Case{"«quoted", true},
             Case{"μ (Greek mu)", true},
         }) {
        // CallEditedName puts in a description holding "»" as it stands, so this check has to come
        // before it. "Two» x» 960717143005 µ45230.wav" would read back with the description "Two"
        // and the stamp "x» 960717143005".
        EXPECT_EQ(fitsCallFileName(QString::fromUtf8(c.description)), c.fits) << c.description;
    }
}

// The stamp is the text from the first "»" to the four-character extension, less its outer spaces;
// it is not checked for digits, so "Two» seps» here .wav" yields "seps» here". A "µ" anywhere,
// even in the description, means there is no start stamp.
TEST(CallFileName, AStartNameCarriesTheStampOfItsStart)
{
    struct Case
    {
        const char *name;
        std::optional<const char *> stamp;
    };
    for (const Case &c : {
             Case{"NEW » 961231235959 .wav", "961231235959"},
             Case{"Edited» 961231235959.wav", "961231235959"},
             Case{"Two» seps» here .wav", "seps» here"},
             Case{"Empty».wav", ""},
             // A "»" among the extension's characters leaves nothing before them.
             Case{"Odd.w»av", std::nullopt},
             Case{"NEW » 961231235959 µ5.wav", std::nullopt},
             Case{"5 µs» 961231235959 .wav", std::nullopt},
             Case{"No separators.wav", std::nullopt},
         }) {
        // The result is a QStringView, which owns no text, so the name is held in a local that
        // outlives it; a view into a temporary would dangle.
        const QString name = QString::fromUtf8(c.name);
        const std::optional<QStringView> stamp = startNameStamp(name);
        // This has to be an ASSERT: the comparison below dereferences c.stamp after testing only
        // the returned stamp.
        ASSERT_EQ(stamp.has_value(), c.stamp.has_value()) << c.name;
        if (stamp) {
            EXPECT_EQ(stamp->toString(), QString::fromUtf8(*c.stamp)) << c.name;
        }
    }
}

// Spaces are skipped wherever they stand, even after the sign, and reading ends at the first other
// character that cannot continue the number, such as a second point or an "e". A fraction rounds
// to the nearest whole number, halves to the even one: 2.5 gives 2, 3.5 gives 4, 2.500001 gives 3.
// The range is checked after rounding, so 2147483647.4 fits and 2147483647.5 does not.
TEST(LeadingNumber, ReadsTheNumberATextBeginsWith)
{
    struct Case
    {
        const char *text;
        std::optional<qint32> value;
    };
    // 4294967296 is 2^32 and 18446744073709551617 is 2^64 + 1; a reader that let its sum wrap
    // would return 0 and 1 for them instead of no value. Leading zeros do not count towards the
    // size. The lowest value is written as -2147483647 - 1 because 2147483648 alone does not fit
    // an int.
    for (const Case &c : {
             Case{"45230", 45230},
             Case{"0", 0},
             Case{"", 0},
             Case{"abc", 0},
             Case{"12abc", 12},
             Case{"  1 2 3  ", 123},
             Case{"-17", -17},
             Case{"+17", 17},
             Case{"- 17", -17},
             Case{"-", 0},
             Case{".", 0},
             Case{"2.5", 2},
             Case{"3.5", 4},
             Case{"2.51", 3},
             Case{"2.49", 2},
             Case{"2.500001", 3},
             Case{"-2.5", -2},
             Case{"-3.5", -4},
             Case{".7", 1},
             Case{"1.2.3", 1},
             Case{"1e3", 1},
             Case{"00000000000000000045230", 45230},
             Case{"2147483647", 2147483647},
             Case{"2147483647.4", 2147483647},
             Case{"2147483647.5", std::nullopt},
             Case{"2147483648", std::nullopt},
             Case{"-2147483648", -2147483647 - 1},
             Case{"-2147483649", std::nullopt},
             Case{"4294967296", std::nullopt},
             Case{"18446744073709551617", std::nullopt},
             Case{"99999999999999999999999999999999999999", std::nullopt},
             // Only ASCII digits are digits.
             Case{"\u0661\u0662", 0},
         }) {
        EXPECT_EQ(readLeadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(CallFileName, TrimSpacesTakesOnlySpaces)
{
    EXPECT_EQ(trimSpaces(u"  a b  "), QStringLiteral("a b"));
    // QString::trimmed() would strip the tab and the line feed too, so it cannot stand in for
    // trimSpaces.
    EXPECT_EQ(trimSpaces(u"\ta\n"), QStringLiteral("\ta\n"));
    EXPECT_EQ(trimSpaces(u"    "), QString());
}

// The two-digit year is the latest year with those digits not after next year: a call recorded
// now is newer than every other, in this century or the next.
TEST(CallStamp, LaterStartsAreGreater)
{
    struct Case
    {
        const char *stamp;
        int thisYear;
        quint64 moment;
    };
    // The moment is the full year followed by the other ten digits, read as one decimal number, so
    // comparing numbers compares times. Seen from 2026, "27" is next year and stays 2027, while
    // "28" would be two years ahead and becomes 1928. Malformed stamps give 0, which sorts below
    // any real moment.
    for (const Case &c : {
             Case{"960717143005", 2026, 19960717143005ull},
             Case{"260101000000", 2026, 20260101000000ull},
             Case{"271231235959", 2026, 20271231235959ull},
             Case{"280101000000", 2026, 19280101000000ull},
             Case{"000101000000", 1999, 20000101000000ull},
             Case{"310101000000", 2031, 20310101000000ull},
             Case{"960717143005", 2096, 20960717143005ull},
             // Not twelve digits: the oldest.
             Case{"96071714300", 2026, 0},
             Case{"9607171430055", 2026, 0},
             Case{"96071714300x", 2026, 0},
             Case{"", 2026, 0},
         }) {
        // The current year is passed in, so the results do not depend on the day the test runs.
        EXPECT_EQ(stampMoment(QString::fromUtf8(c.stamp), c.thisYear), c.moment)
            << c.stamp << " in " << c.thisYear;
    }
    // Unlike startNameStamp, callNameStamp answers for recorded and still unfinished names alike:
    // the stamp ends at the "µ" if there is one, otherwise before the extension.
    EXPECT_EQ(callNameStamp(u"Caller One» 960717143005 µ45230.wav"), u"960717143005");
    EXPECT_EQ(callNameStamp(u"NEW » 960717143005 .wav"), u"960717143005");
    EXPECT_EQ(callNameStamp(u"jingle.wav"), std::nullopt);
}

} // namespace
