/*
 * Holds an INI text model's lenient reader, strict reader and writer to one another. A test either
 * builds a text with setValue, writes it with toText and reads it back, or parses raw bytes,
 * sometimes edits them, and compares the outcome with an expected list or exact output bytes. The
 * lenient parse passes over what it cannot read, while parseStrict gives up the whole text and
 * reports a line. The parameterised suites take structs of input and expectation, run through one
 * test body each. Tests share no changing state, but inside a test the order of edits matters,
 * since each works on the text the one before it left.
 */
#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using ini::Entry;
using ini::IniText;

// Measures up to the first zero byte, so a text that holds one has to be built as a QByteArray
// with a length of its own.
QByteArray text(const char *s)
{
    return QByteArray(s);
}

// One text that is put in three roles in turn: section name, value and key.
struct AwkwardText
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ within the suite.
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
    // Plain entries stand before and after the awkward ones. A line break or bracket written
    // unescaped would split or swallow a neighbouring line, and the checks on those neighbours
    // would show it.
    IniText ini;
    ini.setValue(QStringLiteral("Before"), QStringLiteral("A"), QStringLiteral("1"));
    ini.setValue(awkward, QStringLiteral("ValueKey"), awkward);
    ini.setValue(QStringLiteral("Keys"), awkward, QStringLiteral("2"));
    ini.setValue(QStringLiteral("Keys"), QStringLiteral("After"), QStringLiteral("3"));

    QString error;
    // The strict reader has to accept whatever the writer makes, so a missing escape shows here as
    // a refusal with its reason. It is an ASSERT because the result is dereferenced in the loop
    // below.
    const auto strict = IniText::parseStrict(ini.toText(), &error);
    ASSERT_TRUE(strict) << qPrintable(error);
    // Both readers must give the same content; the lenient one alone could hide a badly written
    // line by passing over it.
    for (const IniText &back : {IniText::parse(ini.toText()), *strict}) {
        EXPECT_EQ(back.value(QStringLiteral("Before"), QStringLiteral("A")), QStringLiteral("1"));
        EXPECT_EQ(back.value(awkward, QStringLiteral("ValueKey")), awkward);
        // Compares the whole list, so that an extra entry or a changed order fails too, not just a
        // wrong value.
        EXPECT_EQ(back.entries(QStringLiteral("Keys")),
                  (QList<Entry>{{awkward, QStringLiteral("2")},
                                {QStringLiteral("After"), QStringLiteral("3")}}));
        // Before, the awkward name and Keys make three sections in the order they were first
        // written, which puts the awkward one at index 1. The count is asserted first because the
        // next line indexes the list.
        ASSERT_EQ(back.sections().size(), 3);
        EXPECT_EQ(back.sections()[1].name, awkward);
    }
}

// The lambda turns each case's what into the test name; without it the cases would be told apart
// by number only.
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
                      AwkwardText{"non_ascii", QStringLiteral("NEW » µ Grüße")},
                      // Blanks beyond the space that reading trims from either end.
                      AwkwardText{"no_break_spaces", QStringLiteral("\u00a0x\u00a0")},
                      AwkwardText{"line_and_paragraph_separators", QStringLiteral("\u2028x\u2029")},
                      AwkwardText{"next_line", QStringLiteral("\u0085x\u0085")},
                      AwkwardText{"ideographic_space", QStringLiteral("\u3000")},
                      AwkwardText{"thin_and_narrow_spaces", QStringLiteral("\u2009x\u202f")},
                      // The byte-order mark, which editors drop and decoders take away.
                      AwkwardText{"byte_order_marks", QStringLiteral("\ufeffx\ufeff")},
                      AwkwardText{"byte_order_mark_alone", QStringLiteral("\ufeff")},
                      AwkwardText{"byte_order_mark_inside", QStringLiteral("a\ufeffb")}),
    [](const auto &info) { return std::string(info.param.what); });

// Written, a byte-order mark at either end of a name or value is an escape; read, one that is
// not, as an editor may leave it, is trimmed like a blank, whatever else the text holds.
TEST(IniText, AByteOrderMarkAtEitherEndIsWrittenAsAnEscapeAndTrimmedWhenItIsNot)
{
    const QString mark(QChar(0xfeff));
    IniText ini;
    ini.setValue(mark + QStringLiteral("S"), mark + QStringLiteral("K") + mark,
                 mark + QStringLiteral("v") + mark);
    // The doubled backslashes make this the six characters of the escape as they stand in the
    // file, not the mark itself.
    EXPECT_EQ(ini.toText(), text("[\\ufeffS]\n\\ufeffK\\ufeff=\\ufeffv\\ufeff\n"));

    // Here the marks are raw UTF-8 bytes. A C++ hex escape runs on for as long as hex digits
    // follow, so the letter after \xbf must not be one: S, K and v end the escape, while a key
    // named A would be drawn into it.
    const QByteArray marked = "[\xef\xbb\xbfS\xef\xbb\xbf]\n"
                              "\xef\xbb\xbfK\xef\xbb\xbf=\xef\xbb\xbfv\xef\xbb\xbf\n";
    // The second round adds a line whose lone byte e9 is not valid UTF-8, so the text as a whole
    // is not either. The marks must be trimmed all the same. On failure the size tells the rounds
    // apart: 0 or 12 bytes.
    for (const QByteArray &other : {QByteArray(), QByteArray("Latin1=caf\xe9\n")}) {
        const IniText read = IniText::parse(marked + other);
        EXPECT_EQ(read.value(QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("v"))
            << other.size();
    }
}

TEST(IniText, AnEmptyValueIsAValue)
{
    IniText ini;
    ini.setValue(QStringLiteral("S"), QStringLiteral("K"), QString());
    const IniText back = IniText::parse(ini.toText());
    // An absent key gives an empty optional, so has_value is what tells a key with nothing after
    // the equals sign from no key at all.
    ASSERT_TRUE(back.value(QStringLiteral("S"), QStringLiteral("K")).has_value());
    EXPECT_EQ(*back.value(QStringLiteral("S"), QStringLiteral("K")), QString());
}

TEST(IniText, AValueWrittenAgainKeepsItsPlace)
{
    IniText ini;
    // The keys are deliberately out of numeric order. A store that sorted them would give 1, 3, 4,
    // and one that moved a rewritten key to the end would give 3, 4, 1; only keeping the place
    // gives 3, 1, 4.
    for (const char *key : {"Trigger3", "Trigger1", "Trigger4"})
        ini.setValue(QStringLiteral("Triggers"), QString::fromLatin1(key), QStringLiteral("0"));
    ini.setValue(QStringLiteral("Triggers"), QStringLiteral("Trigger1"), QStringLiteral("2"));
    EXPECT_EQ(IniText::parse(ini.toText()).entries(QStringLiteral("Triggers")),
              (QList<Entry>{{QStringLiteral("Trigger3"), QStringLiteral("0")},
                            {QStringLiteral("Trigger1"), QStringLiteral("2")},
                            {QStringLiteral("Trigger4"), QStringLiteral("0")}}));
}

TEST(IniText, ReadsAHandWrittenFile)
{
    // Blanks around the section name, the keys and the values are trimmed, and the carriage
    // returns go with the line ends. The commented-out Bits=9 must not appear as an entry. \C is
    // no known escape, so the backslash in the path stays.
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
    // Spelt differently in both names, the write still has to find the existing line and change it
    // in place. Were the match by exact case, the output would have a second section.
    ini.setValue(QStringLiteral("display"), QStringLiteral("MAINTOP"), QStringLiteral("20"));
    EXPECT_EQ(ini.toText(), text("[Display]\nMainTop=20\n"));
}

TEST(IniText, RepeatedSectionsAndKeysMergeWithTheLastValueInTheFirstPlace)
{
    // Trigger1 is 1 in the first block and 4 in the third: it reads as 4 but stays ahead of
    // Trigger2, where it first stood. Trigger3, new in the third block, comes last. The two
    // Triggers blocks count as one section, hence two in all.
    const IniText ini = IniText::parse(text("[Triggers]\nTrigger1=1\nTrigger2=2\n"
                                            "[Display]\nMainTop=5\n"
                                            "[Triggers]\nTrigger3=3\nTrigger1=4\n"));
    EXPECT_EQ(ini.entries(QStringLiteral("Triggers")),
              (QList<Entry>{{QStringLiteral("Trigger1"), QStringLiteral("4")},
                            {QStringLiteral("Trigger2"), QStringLiteral("2")},
                            {QStringLiteral("Trigger3"), QStringLiteral("3")}}));
    EXPECT_EQ(ini.sections().size(), 2);
}

// A text with something wrong in it and what a lenient read must still find.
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

// The one good entry expected to survive. Since whole lists are compared, a stray Trigger9 or
// Trigger2 taken into the section fails the case as well.
const QList<Entry> TriggerOne{{QStringLiteral("Trigger1"), QStringLiteral("1")}};

// After the unclosed [Display or the empty [], Trigger2 must not fall back to Triggers, the last
// good section. In the escape case \q is unknown and \x4 is a digit short, so both stay in the
// value as the characters they are.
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

// A file before and after the same two writes, compared byte for byte.
struct EditedText
{
    const char *what;
    QByteArray before;
    QByteArray after; // once A is set to 2 and B, a new key, to b in section S
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditedText. It prints the case's name instead of a dump of the struct.
void PrintTo(const EditedText &e, std::ostream *out)
{
    *out << e.what;
}

class IniTextRewrite : public ::testing::TestWithParam<EditedText>
{
};

// A file edited by hand keeps every line through a rewrite, those the reader passes over
// among them: only the line of the value written changes, and a new key goes below the last
// key of its section.
TEST_P(IniTextRewrite, KeepsEveryLineButTheOneWritten)
{
    IniText ini = IniText::parse(GetParam().before);
    // A is written before B on purpose: where the text is empty, the first write creates the
    // section and B then has a last key to go below.
    ini.setValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2"));
    ini.setValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("b"));
    EXPECT_EQ(ini.toText(), GetParam().after);
    // Comparing bytes shows that the lines were kept; reading back shows that the new values are
    // also the ones that win, which matters where A occurs twice.
    const IniText back = IniText::parse(ini.toText());
    EXPECT_EQ(back.value(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("2"));
    EXPECT_EQ(back.value(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("b"));
}

// With a repeated section the last A line changes, from 3 to 2, and the first keeps its 1: the
// last value wins on reading, so changing the first would leave 3 in force. In the CRLF case the
// new line takes the file's line ends and the rewritten one loses its blanks around the equals
// sign, while the untouched Z line keeps them. B goes straight below the last readable key, so
// above rubbish, an empty key or a damaged header.
INSTANTIATE_TEST_SUITE_P(
    Files, IniTextRewrite,
    ::testing::Values(
        EditedText{"comments", "# top\n[S]\n; about A\nA=1\n# end\n",
                   "# top\n[S]\n; about A\nA=2\nB=b\n# end\n"},
        EditedText{"line_without_equals", "[S]\nA=1\nrubbish\n", "[S]\nA=2\nB=b\nrubbish\n"},
        EditedText{"latin1_line", "[S]\nA=1\nD=Gr\xfc\xdf\xe9\n",
                   "[S]\nA=2\nB=b\nD=Gr\xfc\xdf\xe9\n"},
        EditedText{"entry_before_any_section", "K=9\n[S]\nA=1\n", "K=9\n[S]\nA=2\nB=b\n"},
        EditedText{"damaged_header_and_its_lines", "[S]\nA=1\n[T\nC=3\n",
                   "[S]\nA=2\nB=b\n[T\nC=3\n"},
        EditedText{"empty_key", "[S]\nA=1\n=5\n", "[S]\nA=2\nB=b\n=5\n"},
        EditedText{"crlf_and_blanks_around_equals", "[S]\r\nA = 1\r\nZ = 0\r\n",
                   "[S]\r\nA=2\r\nZ = 0\r\nB=b\r\n"},
        EditedText{"repeated_section", "[S]\nA=1\n[T]\nX=1\n[S]\nA=3\n",
                   "[S]\nA=1\n[T]\nX=1\n[S]\nA=2\nB=b\n"},
        EditedText{"unknown_escape", "[S]\nA=1\nP=C:\\Calls\n", "[S]\nA=2\nP=C:\\Calls\nB=b\n"},
        EditedText{"byte_order_mark", "\xef\xbb\xbf[S]\nA=1\n", "\xef\xbb\xbf[S]\nA=2\nB=b\n"},
        EditedText{"no_final_line_break", "[S]\nA=1", "[S]\nA=2\nB=b\n"},
        EditedText{"empty", "", "[S]\nA=2\nB=b\n"}),
    [](const auto &info) { return std::string(info.param.what); });

// After every edit the text answers as its own rewrite reads: each edit moves lines that
// the index of names points at, in the middle of the text as well as at its end.
TEST(IniText, AnEditedTextAnswersAsItsRewriteReads)
{
    const auto s = [](const char *name) { return QString::fromLatin1(name); };
    // The edits run in this order on one text, not each on a fresh one, and the final text below
    // depends on that. The names vary in case so that the lookup has to fold it.
    const std::vector<std::pair<const char *, std::function<void(IniText &)>>> edits{
        {"a new key in the first section", [&](IniText &i) { i.setValue(s("A"), s("N"), s("n")); }},
        {"a value written again", [&](IniText &i) { i.setValue(s("b"), s("z"), s("4")); }},
        {"a repeated key written", [&](IniText &i) { i.setValue(s("A"), s("X"), s("5")); }},
        {"a new section", [&](IniText &i) { i.setValue(s("C"), s("W"), s("w")); }},
        {"a key removed", [&](IniText &i) { i.removeValue(s("a"), s("x")); }},
        {"a section removed", [&](IniText &i) { i.removeSection(s("B")); }},
        {"a new key after a removal", [&](IniText &i) { i.setValue(s("A"), s("M"), s("m")); }},
    };
    // A and B both occur twice, interleaved, so an edit to either has to deal with lines in two
    // separate places.
    IniText ini = IniText::parse(text("# top\n[A]\nX=1\nY=2\n; A ends\n\n[B]\nZ=3\n"
                                      "[A]\nX=6\n[B]\nV=7\n"));
    for (const auto &[what, edit] : edits) {
        edit(ini);
        // A fresh parse builds its view from nothing and so serves as the reference for the edited
        // object, whose own view was carried along through the edits.
        const IniText back = IniText::parse(ini.toText());
        EXPECT_EQ(ini.sectionNames(), back.sectionNames()) << what;
        for (const QString &section : back.sectionNames()) {
            EXPECT_EQ(ini.entries(section), back.entries(section))
                << what << " " << qPrintable(section);
            // Looks up each key singly as well as through the list above, since a list can be
            // right while the lookup by name points at a wrong line. Before the double colon, ini
            // means the namespace, although a local variable has the same name.
            for (const ini::Entry &entry : back.entries(section))
                EXPECT_EQ(ini.value(section, entry.key), entry.value) << what;
        }
        EXPECT_EQ(ini.sections().size(), back.sections().size()) << what;
    }
    // Traced through: N goes below X=6 in the second A block, and removing x takes the X lines out
    // of both blocks. Removing B takes both of its blocks, leaving the two A blocks with the blank
    // line between them, and M then lands below N.
    EXPECT_EQ(ini.toText(), text("# top\n[A]\nY=2\n; A ends\n\n[A]\nN=n\nM=m\n\n[C]\nW=w\n"));
}

TEST(IniText, ANewSectionFollowsTheLastLineAfterABlankLine)
{
    IniText ini = IniText::parse(text("[S]\nA=1\n# trailing\n"));
    // The comment at the end stays with what precedes it: the blank line and the new header go
    // below it, not directly under A=1.
    ini.setValue(QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("1"));
    EXPECT_EQ(ini.toText(), text("[S]\nA=1\n# trailing\n\n[T]\nX=1\n"));
}

TEST(IniText, ValuesAndSectionsCanBeRemoved)
{
    IniText ini = IniText::parse(text("[A]\nX=1\nY=2\n[B]\nZ=3\n"));
    EXPECT_TRUE(ini.removeValue(QStringLiteral("a"), QStringLiteral("x")));
    // The return value says whether something was removed: X is already gone here, and the next
    // line names a section that does not exist.
    EXPECT_FALSE(ini.removeValue(QStringLiteral("A"), QStringLiteral("X")));
    EXPECT_FALSE(ini.removeValue(QStringLiteral("C"), QStringLiteral("X")));
    EXPECT_TRUE(ini.removeSection(QStringLiteral("b")));
    EXPECT_FALSE(ini.removeSection(QStringLiteral("B")));
    EXPECT_EQ(ini.toText(), text("[A]\nY=2\n"));
}

// A removed section takes its header and entries with it; its comments and the blank line
// that parts it from what follows stay, and blank lines do not pile up however often
// sections come and go.
TEST(IniText, ARemovedSectionLeavesItsCommentsAndOneBlankLine)
{
    IniText ini = IniText::parse(text("# top\n\n[A]\nX=1\n\n[B]\nY=2\n# about C\n\n[C]\nZ=3\n"));
    // Only [B] and Y=2 go. The comment below them stays, although it stands among the section's
    // lines.
    EXPECT_TRUE(ini.removeSection(QStringLiteral("B")));
    EXPECT_EQ(ini.toText(), text("# top\n\n[A]\nX=1\n\n# about C\n\n[C]\nZ=3\n"));
    const QByteArray once = ini.toText();
    // The first round moves A from the front to the end of the text, because a section set anew is
    // appended. The later rounds take it away from the end and put it back, and must give the same
    // text again; a blank line left over by each removal would show as extra ones before [A].
    for (int i = 0; i < 3; ++i) {
        ini.setValue(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("1"));
        EXPECT_TRUE(ini.removeSection(QStringLiteral("A")));
        ini.setValue(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("1"));
    }
    EXPECT_EQ(ini.toText(), text("# top\n\n# about C\n\n[C]\nZ=3\n\n[A]\nX=1\n"));
}

TEST(IniText, ACommentLeadsTheText)
{
    IniText ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("1"));
    // Each line of the comment gets its own mark, and a blank line parts it from the first
    // section. With nothing to follow, as in the next check, that blank line is left out.
    EXPECT_EQ(ini.toText(QStringLiteral("first\nsecond")), text("# first\n# second\n\n[A]\nX=1\n"));
    EXPECT_EQ(IniText().toText(QStringLiteral("only")), text("# only\n"));
}

TEST(IniText, ACommentLeadsOnlyATextWithoutOneOfItsOwn)
{
    EXPECT_EQ(IniText::parse(text("# mine\n[A]\nX=1\n")).toText(QStringLiteral("theirs")),
              text("# mine\n[A]\nX=1\n"));
    IniText ini;
    ini.setValue(QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("1"));
    // Writing, reading and writing again with the same comment must settle at once; otherwise each
    // save would put another copy of it on top.
    const QByteArray once = ini.toText(QStringLiteral("ours"));
    EXPECT_EQ(IniText::parse(once).toText(QStringLiteral("ours")), once);
}

TEST(IniText, StrictReadingTakesCommentsBlankLinesAndCrLf)
{
    QString error;
    const auto ini = IniText::parseStrict(text("# a comment\r\n"
                                               "; another\r\n"
                                               "\r\n"
                                               "  [ Class x ]  \r\n"
                                               "Module = /opt/lib x.so \r\n"
                                               "Path=C:\\\\Calls\\t\\x41\\u00e9\r\n"),
                                          &error);
    ASSERT_TRUE(ini) << qPrintable(error);
    EXPECT_EQ(ini->entries(QStringLiteral("Class x")),
              (QList<Entry>{{QStringLiteral("Module"), QStringLiteral("/opt/lib x.so")},
                            {QStringLiteral("Path"), QStringLiteral("C:\\Calls\tA\u00e9")}}));
}

// Besides the fault, each text has to hold A=1 in section S, because the test also reads it
// leniently and looks for that value.
struct RefusedText
{
    const char *what;
    QByteArray text;
    // Compared with startsWith, so the rest of the message can change without breaking a case; the
    // line number and the first words cannot.
    const char *error; // the start of the reason given
};

class IniTextStrict : public ::testing::TestWithParam<RefusedText>
{
};

// Strictly, one line that is not what the writer makes refuses the whole text, and the reason
// says which line it is.
TEST_P(IniTextStrict, RefusesTheWholeTextAndSaysWhichLine)
{
    QString error;
    EXPECT_FALSE(IniText::parseStrict(GetParam().text, &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().error))) << qPrintable(error);
    // Read leniently, the same text still gives what it can.
    EXPECT_EQ(IniText::parse(GetParam().text).value(QStringLiteral("S"), QStringLiteral("A")),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IniTextStrict,
    ::testing::Values(
        RefusedText{"entry_before_any_section", "K=9\n[S]\nA=1\n", "line 1: an entry outside"},
        RefusedText{"line_without_equals", "[S]\nA=1\nrubbish\n", "line 3: neither"},
        RefusedText{"empty_key", "[S]\nA=1\n=5\n", "line 3: an entry without a key"},
        RefusedText{"unclosed_header", "[S]\nA=1\n[T\n", "line 3: a section header"},
        RefusedText{"empty_header", "[S]\nA=1\n[ ]\n", "line 3: a section without a name"},
        RefusedText{"unknown_escape", "[S]\nA=1\nB=C:\\Calls\n", "line 3: an escape"},
        RefusedText{"short_hex_escape", "[S]\nA=1\nB=\\x4\n", "line 3: an escape"},
        RefusedText{"trailing_backslash", "[S]\nA=1\nB=x\\\n", "line 3: an escape"},
        RefusedText{"escape_in_a_key", "[S]\nA=1\n\\q=1\n", "line 3: an escape"},
        RefusedText{"escape_in_a_header", "[S]\nA=1\n[\\q]\n", "line 3: an escape"},
        RefusedText{"same_key_twice", "[S]\nA=1\nB=1\nb=2\n", "line 4: key b a second time in [S]"},
        RefusedText{"same_section_twice", "[S]\nA=1\n[T]\n[s]\n",
                    "line 4: section [s] a second time"},
        RefusedText{"not_utf8", QByteArray("[S]\nA=1\nB=\xff\xfe\n"), "line 3: not UTF-8"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(IniText, BinaryGarbageReadsAsNothingUseful)
{
    QByteArray garbage;
    // A fixed seed makes the bytes the same on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    quint32 x = 12345;
    for (int i = 0; i < 8192; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of such a generator repeat after short periods.
        garbage += char(x >> 24);
    }
    // Adds each byte value once, so that zero, line breaks, brackets, the equals sign and the
    // backslash are sure to occur.
    for (int i = 0; i < 256; ++i)
        garbage += char(i);
    const IniText ini = IniText::parse(garbage);
    // Besides these two lookups, the test asks that parsing such input comes to an end without a
    // crash.
    EXPECT_FALSE(ini.value(QStringLiteral("RecordProperties"), QStringLiteral("Samples")));
    EXPECT_TRUE(ini.entries(QStringLiteral("Triggers")).isEmpty());
}

} // namespace
