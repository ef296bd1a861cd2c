/*
 * Checks how a Variant converts to a 16-bit integer, a 32-bit integer, a Boolean or text, and
 * which error it returns when it cannot. Small builder functions turn each case into a Conversion
 * row, and one parameterised test picks the conversion by the row's target and compares both the
 * result code and the output. Outputs start with a known value, so a failed conversion that writes
 * to its output is caught as well. A separate test covers equality and emptiness.
 */
#include "platform/ole/variant.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

enum class Target { I2, I4, Bool, Text };

// One row of the table. The target decides which of the last three fields is compared; the
// builders below fill the others with neutral values.
struct Conversion
{
    const char *name;
    Variant from;
    Target to;
    HRESULT result;
    std::int32_t integer; // the I2 or I4 expected
    bool boolean;
    QString text;
};

Conversion toInteger(const char *name, const Variant &from, Target to, std::int32_t value)
{
    return Conversion{name, from, to, S_OK, value, false, QString()};
}

Conversion toBool(const char *name, const Variant &from, bool value)
{
    return Conversion{name, from, Target::Bool, S_OK, 0, value, QString()};
}

Conversion toText(const char *name, const Variant &from, const QString &value)
{
    return Conversion{name, from, Target::Text, S_OK, 0, false, value};
}

// The expected value does not matter to a refused row: the test checks instead that the output
// kept the value it started with.
Conversion refused(const char *name, const Variant &from, Target to, HRESULT result)
{
    return Conversion{name, from, to, result, 0, false, QString()};
}

Conversion mismatch(const char *name, const Variant &from, Target to)
{
    return refused(name, from, to, DISP_E_TYPEMISMATCH);
}

Conversion overflow(const char *name, const Variant &from, Target to)
{
    return refused(name, from, to, DISP_E_OVERFLOW);
}

// Lets the table give text as plain literals, read as UTF-8.
Variant text(const char *t)
{
    return Variant::fromText(QString::fromUtf8(t));
}

// Failure messages show the row's name instead of the raw bytes of the struct.
void PrintTo(const Conversion &c, std::ostream *out)
{
    *out << c.name;
}

class OleVariantConversion : public testing::TestWithParam<Conversion>
{
};

TEST_P(OleVariantConversion, GivesValueOrTheReasonItCannot)
{
    const Conversion &c = GetParam();
    switch (c.to) {
    case Target::I2: {
        // Fits both integer types and is not the expected value of any row, so an output left
        // untouched cannot be taken for a converted one.
        std::int16_t v = 12345;
        // Fatal on purpose: with the wrong result code, the value check below would be judging by
        // the wrong rule.
        ASSERT_EQ(c.from.toI2(&v), c.result);
        EXPECT_EQ(v, succeeded(c.result) ? c.integer : 12345)
            << "a failed conversion leaves the output alone";
        break;
    }
    case Target::I4: {
        std::int32_t v = 12345;
        ASSERT_EQ(c.from.toI4(&v), c.result);
        EXPECT_EQ(v, succeeded(c.result) ? c.integer : 12345);
        break;
    }
    case Target::Bool: {
        // Starts as the opposite of the answer, so an untouched output cannot pass.
        bool v = !c.boolean;
        // Refused rows carry false, so v starts as true and must still be true afterwards.
        ASSERT_EQ(c.from.toBool(&v), c.result);
        EXPECT_EQ(v, succeeded(c.result) ? c.boolean : !c.boolean);
        break;
    }
    case Target::Text: {
        QString v = QStringLiteral("untouched");
        ASSERT_EQ(c.from.toText(&v), c.result);
        EXPECT_EQ(v, succeeded(c.result) ? c.text : QStringLiteral("untouched"));
        break;
    }
    }
}

// Some rows pin down more than their group says. "32767.5" rounds to 32768 and overflows I2, while
// "32766.5" goes to the even 32766, so the range is checked after rounding.
// "2.5000000000000000001" must give 3, though a double would store it as exactly 2.5 and round it
// to 2. 65536 is true although its low 16 bits are zero, and "0.25" is true although it rounds to
// 0, so neither may pass through a narrower integer first. The lowest I4 is written as -2147483647
// - 1 because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, OleVariantConversion,
    testing::Values(
        // integers between themselves; out of range is an overflow
        toInteger("I2ToI4", Variant::fromI2(-32768), Target::I4, -32768),
        toInteger("I2ToI2", Variant::fromI2(32767), Target::I2, 32767),
        toInteger("I4ToI4", Variant::fromI4(-2147483647 - 1), Target::I4, -2147483647 - 1),
        toInteger("I4InRangeToI2", Variant::fromI4(-32768), Target::I2, -32768),
        overflow("I4AboveI2", Variant::fromI4(32768), Target::I2),
        overflow("I4BelowI2", Variant::fromI4(-32769), Target::I2),
        // Booleans as integers: true is -1
        toInteger("TrueToI2", Variant::fromBool(true), Target::I2, -1),
        toInteger("TrueToI4", Variant::fromBool(true), Target::I4, -1),
        toInteger("FalseToI4", Variant::fromBool(false), Target::I4, 0),
        toBool("TrueToBool", Variant::fromBool(true), true),
        toBool("FalseToBool", Variant::fromBool(false), false),
        // integers as Booleans: any nonzero is true
        toBool("ZeroI2ToBool", Variant::fromI2(0), false),
        toBool("OneI2ToBool", Variant::fromI2(1), true),
        toBool("MinusOneI4ToBool", Variant::fromI4(-1), true),
        toBool("LargeI4ToBool", Variant::fromI4(65536), true),
        // text read as a number, spaces around it allowed
        toInteger("TextToI4", text("44100"), Target::I4, 44100),
        toInteger("SpacedTextToI2", text(" \t16 "), Target::I2, 16),
        toInteger("SignedTextToI2", text("-32768"), Target::I2, -32768),
        toInteger("PlusTextToI4", text("+7"), Target::I4, 7),
        toInteger("LeadingZerosToI2", text("000012"), Target::I2, 12),
        toInteger("LargestI4Text", text("2147483647"), Target::I4, 2147483647),
        toInteger("SmallestI4Text", text("-2147483648"), Target::I4, -2147483647 - 1),
        toInteger("ExponentTextToI4", text("4.41e4"), Target::I4, 44100),
        toInteger("NegativeExponentToI4", text("44100e-2"), Target::I4, 441),
        // a fraction is rounded to the nearest whole number, a half to the even one
        toInteger("FractionDownToI4", text("2.4"), Target::I4, 2),
        toInteger("FractionUpToI4", text("2.6"), Target::I4, 3),
        toInteger("HalfToEvenDown", text("2.5"), Target::I4, 2),
        toInteger("HalfToEvenUp", text("3.5"), Target::I4, 4),
        toInteger("NegativeHalfToEven", text("-2.5"), Target::I2, -2),
        toInteger("NegativeHalfUpToEven", text("-1.5"), Target::I2, -2),
        toInteger("JustOverHalf", text("2.5000000000000000001"), Target::I4, 3),
        toInteger("HalfToZero", text(".5"), Target::I2, 0),
        toInteger("PointWithoutFraction", text("8000."), Target::I4, 8000),
        toInteger("NegativeZero", text("-0"), Target::I2, 0),
        toInteger("RoundsUpToI2Limit", text("32766.5"), Target::I2, 32766),
        // beyond the type is an overflow, however it is written
        overflow("TextAboveI2", text("32768"), Target::I2),
        overflow("TextBelowI2", text("-32769"), Target::I2),
        overflow("TextAboveI4", text("2147483648"), Target::I4),
        overflow("TextFarAboveI4", text("99999999999999999999999"), Target::I4),
        overflow("ExponentAboveI4", text("1e10"), Target::I4),
        overflow("RoundedAboveI2", text("32767.5"), Target::I2),
        // what is not a number is a type mismatch
        mismatch("WordToI4", text("fast"), Target::I4),
        mismatch("EmptyTextToI2", text(""), Target::I2),
        mismatch("SpacesToI4", text("   "), Target::I4),
        mismatch("TrailingLettersToI4", text("44100Hz"), Target::I4),
        mismatch("InnerSpaceToI4", text("44 100"), Target::I4),
        mismatch("TwoSignsToI4", text("--1"), Target::I4),
        mismatch("TwoPointsToI4", text("1.2.3"), Target::I4),
        mismatch("PointAloneToI2", text("."), Target::I2),
        mismatch("ExponentWithoutDigits", text("1e"), Target::I4),
        mismatch("BoolWordToI4", text("True"), Target::I4),
        // text as a Boolean: its name in either case, or a number, nonzero being true
        toBool("TrueTextToBool", text("True"), true),
        toBool("FalseTextToBool", text("False"), false),
        toBool("LowerTrueToBool", text(" true "), true),
        toBool("UpperFalseToBool", text("FALSE"), false),
        toBool("MinusOneTextToBool", text("-1"), true), toBool("ZeroTextToBool", text("0"), false),
        toBool("FractionTextToBool", text("0.25"), true),
        toBool("ZeroFractionTextToBool", text("0.000"), false),
        mismatch("WordToBool", text("yes"), Target::Bool),
        mismatch("EmptyTextToBool", text(""), Target::Bool),
        // numbers as text; a Boolean as the number it stands for
        toText("TextToText", text("12"), QStringLiteral("12")),
        toText("EmptyTextToText", Variant::fromText(QString()), QString()),
        toText("I4ToText", Variant::fromI4(-2147483647 - 1), QStringLiteral("-2147483648")),
        toText("I2ToText", Variant::fromI2(44), QStringLiteral("44")),
        toText("TrueToText", Variant::fromBool(true), QStringLiteral("-1")),
        toText("FalseToText", Variant::fromBool(false), QStringLiteral("0")),
        // Empty is no value at all
        mismatch("EmptyToI2", Variant(), Target::I2), mismatch("EmptyToI4", Variant(), Target::I4),
        mismatch("EmptyToBool", Variant(), Target::Bool),
        mismatch("EmptyToText", Variant(), Target::Text)),
    [](const testing::TestParamInfo<Conversion> &info) { return std::string(info.param.name); });

// The kind is part of a value's identity, even where conversion would make two values agree: true
// converts to the I4 -1, as the table shows, yet the two are not equal.
TEST(OleVariant, ValuesOfOneNumberButTwoKindsDiffer)
{
    EXPECT_NE(Variant::fromI2(5), Variant::fromI4(5));
    EXPECT_NE(Variant::fromBool(true), Variant::fromI4(-1));
    EXPECT_EQ(Variant::fromText(QStringLiteral("a")), Variant::fromText(QStringLiteral("a")));
    // Only the absence of a value counts as empty. A zero is a value, so code that tests isEmpty
    // must not treat the two alike.
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_FALSE(Variant::fromI4(0).isEmpty());
}

} // namespace
