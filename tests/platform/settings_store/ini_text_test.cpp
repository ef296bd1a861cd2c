/*
 * Pins down how IniText turns settings into text and text into settings. A test fills an IniText
 * with setValue or parse and compares its values, entries, sections or text with what is expected;
 * several go through toText and parse again, so that escaping and reading are checked as a pair.
 * Two parameterised suites run one body over a table, the first with awkward names and values, the
 * second with damaged lines. Everything happens in memory and each test builds its own IniText, so
 * no test depends on another.
 */
#include "platform/settings_store/ini_text.h"

#include <gtest/gtest.h>

namespace {

using settings_store::Entry;
using settings_store::IniText;

QByteArray text(const char *s)
{
    return QByteArray(s);
}

// One round-trip case: what becomes part of the test's name, while text serves as section name,
// key and value.
struct AwkwardText
{
    const char *what;
    QString text;
};

class IniTextRoundTrip : public ::testing::TestWithParam<AwkwardText>
{
};

// Whatever a key or a value holds, it reads back exactly as written, and it leaves the other
// lines of the file alone.
TEST_P(IniTextRoundTrip, KeysValuesAndSectionNamesReadBackExactly)
{
    const QString awkward = GetParam().text;
    IniText ini;
    // Plain entries stand before and after the awkward ones to show whether the text spills over.
    // A line break written unescaped, for one, would split its entry in two.
    ini.setValue(QStringLiteral("Before"), QStringLiteral("A"), QStringLiteral("1"));
    ini.setValue(awkward, QStringLiteral("ValueKey"), awkward);
    ini.setValue(QStringLiteral("Keys"), awkward, QStringLiteral("2"));
    ini.setValue(QStringLiteral("Keys"), QStringLiteral("After"), QStringLiteral("3"));

    const IniText back = IniText::parse(ini.toText());
    EXPECT_EQ(back.value(QStringLiteral("Before"), QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(back.value(awkward, QStringLiteral("ValueKey")), awkward);
    // List equality includes the order, so the awkward key must still come before After.
    EXPECT_EQ(back.entries(QStringLiteral("Keys")),
              (QList<Entry>{{awkward, QStringLiteral("2")},
                            {QStringLiteral("After"), QStringLiteral("3")}}));
    // Four setValue calls make three sections because Keys is used twice. The awkward section was
    // made second, hence index 1.
    ASSERT_EQ(back.sections().size(), 3);
    EXPECT_EQ(back.sections()[1].name, awkward);
}

// GoogleTest takes only letters, digits and underscores in generated names, and each must be
// unique, so what is spelled that way. The backslashes case contains \x41 as plain text, which
// must not come back as the letter A, and it ends in a backslash.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniTextRoundTrip,
    ::testing::Values(AwkwardText{"equals", QStringLiteral("a=b")},
                      AwkwardText{"opening_bracket", QStringLiteral("[x")},
                      AwkwardText{"closing_bracket", QStringLiteral("x]y")},
                      AwkwardText{"semicolon", QStringLiteral(";c")},
                      AwkwardText{"hash", QStringLiteral("#c")},
                      AwkwardText{"spaces_around", QStringLiteral("  both ends  ")},
                      AwkwardText{"one_space", QStringLiteral(" ")},
                      AwkwardText{"line_breaks", QStringLiteral("one\ntwo\r\nthree")},
                      AwkwardText{"backslashes", QStringLiteral("C:\\Calls\\x41\\")},
                      AwkwardText{"tab", QStringLiteral("a\tb")},
                      AwkwardText{"control", QString(QChar(1)) + QChar(0x7f)},
                      AwkwardText{"non_ascii", QStringLiteral("NEW » µ Grüße")}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(IniText, AnEmptyValueIsAValue)
{
    IniText ini;
    ini.setValue(QStringLiteral("S"), QStringLiteral("K"), QString());
    const IniText back = IniText::parse(ini.toText());
    // A null QString and an empty one compare equal, so has_value is what tells a stored empty
    // value from a missing key.
    ASSERT_TRUE(back.value(QStringLiteral("S"), QStringLiteral("K")).has_value());
    EXPECT_EQ(*back.value(QStringLiteral("S"), QStringLiteral("K")), QString());
}

TEST(IniText, AValueWrittenAgainKeepsItsPlace)
{
    IniText ini;
    for (const char *key : {"Trigger3", "Trigger1", "Trigger4"})
        ini.setValue(QStringLiteral("Triggers"), QString::fromLatin1(key), QStringLiteral("0"));
    // The middle key is rewritten, because removing it and appending it again would then show as a
    // changed order.
    ini.setValue(QStringLiteral("Triggers"), QStringLiteral("Trigger1"), QStringLiteral("2"));
    EXPECT_EQ(IniText::parse(ini.toText()).entries(QStringLiteral("Triggers")),
              (QList<Entry>{{QStringLiteral("Trigger3"), QStringLiteral("0")},
                            {QStringLiteral("Trigger1"), QStringLiteral("2")},
                            {QStringLiteral("Trigger4"), QStringLiteral("0")}}));
}

TEST(IniText, ReadsAHandWrittenFile)
{
    // The spaces around the section name, the key and the value are dropped along with the
    // carriage returns. The line "# Bits=9" is a comment, so Bits reads as 1, and the backslash in
    // C:\Calls stays a backslash.
    const IniText ini = IniText::parse(text("; written by hand\r\n"
                                            "\r\n"
                                            "  [ RecordProperties ]  \r\n"
                                            "Samples = 3\r\n"
                                            "# Bits=9\r\n"
                                            "Bits=1\r\n"
                                            "Path=C:\\Calls\r\n"));
    EXPECT_EQ(ini.entries(QStringLiteral("RecordProperties")),
              (QList<Entry>{{QStringLiteral("Samples"), QStringLiteral("3")},
                            {QStringLiteral("Bits"), QStringLiteral("1")},
                            {QStringLiteral("Path"), QStringLiteral("C:\\Calls")}}));
}

TEST(IniText, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    IniText ini = IniText::parse(text("[Display]\nMainTop=10\n"));
    EXPECT_EQ(ini.value(QStringLiteral("DISPLAY"), QStringLiteral("maintop")),
              QStringLiteral("10"));
    // The differently spelled names find the existing entry, so only 10 changes to 20 and no
    // second section or key appears.
    ini.setValue(QStringLiteral("display"), QStringLiteral("MAINTOP"), QStringLiteral("20"));
    EXPECT_EQ(ini.toText(), text("[Display]\nMainTop=20\n"));
}

TEST(IniText, RepeatedSectionsAndKeysMergeWithTheLastValueInTheFirstPlace)
{
    // The second Triggers header continues the first section: Trigger3 goes after Trigger2, and
    // Trigger1 changes from 1 to 4 where it stands.
    const IniText ini = IniText::parse(text("[Triggers]\nTrigger1=1\nTrigger2=2\n"
                                            "[Display]\nMainTop=5\n"
                                            "[Triggers]\nTrigger3=3\nTrigger1=4\n"));
    EXPECT_EQ(ini.entries(QStringLiteral("Triggers")),
              (QList<Entry>{{QStringLiteral("Trigger1"), QStringLiteral("4")},
                            {QStringLiteral("Trigger2"), QStringLiteral("2")},
                            {QStringLiteral("Trigger3"), QStringLiteral("3")}}));
    EXPECT_EQ(ini.sections().size(), 2);
}

struct DamagedText
{
    const char *what;
    const char *text;
    QList<Entry> triggers; // what the Triggers section reads as
};

class IniTextDamage : public ::testing::TestWithParam<DamagedText>
{
};

// A damaged line costs itself and, after a damaged section header, the lines that header
// would have owned; the rest of the file reads as written.
TEST_P(IniTextDamage, DamagedLinesArePassedOver)
{
    const IniText ini = IniText::parse(text(GetParam().text));
    EXPECT_EQ(ini.entries(QStringLiteral("Triggers")), GetParam().triggers);
}

// Expected by each case in which Trigger1=1 is the one entry to survive.
const QList<Entry> TriggerOne{{QStringLiteral("Trigger1"), QStringLiteral("1")}};

// In the unclosed and empty header cases Trigger2 must vanish rather than join Triggers, the
// section that was open before the damage. In the escape case \q and \x4 come back character for
// character.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniTextDamage,
    ::testing::Values(
        DamagedText{"entry_before_any_section", "Trigger9=9\n[Triggers]\nTrigger1=1\n", TriggerOne},
        DamagedText{"line_without_equals", "[Triggers]\nrubbish\nTrigger1=1\n", TriggerOne},
        DamagedText{"empty_key", "[Triggers]\n=5\nTrigger1=1\n", TriggerOne},
        DamagedText{"unclosed_header", "[Triggers]\nTrigger1=1\n[Display\nTrigger2=2\n",
                    TriggerOne},
        DamagedText{"empty_header", "[Triggers]\nTrigger1=1\n[]\nTrigger2=2\n", TriggerOne},
        DamagedText{"no_final_line_break", "[Triggers]\nTrigger1=1", TriggerOne},
        DamagedText{"unknown_escape_kept",
                    "[Triggers]\nTrigger1=\\q\\x4\n",
                    {{QStringLiteral("Trigger1"), QStringLiteral("\\q\\x4")}}},
        DamagedText{"nothing", "", {}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(IniText, BinaryGarbageReadsAsNothingUseful)
{
    QByteArray garbage;
    // A fixed seed and wrapping unsigned arithmetic give the same bytes in every run, so a failure
    // can be repeated. The top byte is taken because the low bits of such a generator repeat after
    // short cycles.
    quint32 x = 12345;
    for (int i = 0; i < 8192; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += char(x >> 24);
    }
    // Adds every byte value once, so that NUL, line breaks, brackets and the equals sign are
    // certain to occur.
    for (int i = 0; i < 256; ++i)
        garbage += char(i);
    const IniText ini = IniText::parse(garbage);
    EXPECT_FALSE(ini.value(QStringLiteral("RecordProperties"), QStringLiteral("Samples")));
    EXPECT_TRUE(ini.entries(QStringLiteral("Triggers")).isEmpty());
}

} // namespace
