/*
 * Checks how a Variant converts to each of four targets and when two Variants are equal. Each row
 * of a table holds a source value, a target and the expected outcome, built by small helpers that
 * fill the fields the target does not use with neutral values. One parameterised test picks the
 * conversion by target, compares the HRESULT first and then the output, which a failed conversion
 * must leave unchanged. A separate test covers equality and emptiness.
 */
#include "platform/ole/variant.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

enum class Target { I2, I4, Bool, Text };

// One row of the table. Just one of integer, boolean and text matters in a row, chosen by the
// target, and none of them does when result is a failure.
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

// Expects DISP_E_TYPEMISMATCH. The neutral values at the end are not compared as a converted
// value, because the test then looks for its own starting value.
Conversion mismatch(const char *name, const Variant &from, Target to)
{
    return Conversion{name, from, to, DISP_E_TYPEMISMATCH, 0, false, QString()};
}

void PrintTo(const Conversion &c, std::ostream *out)
{
    *out << c.name;
}

class OleVariantConversion : public testing::TestWithParam<Conversion>
{
};

TEST_P(OleVariantConversion, GivesValueOrTypeMismatch)
{
    const Conversion &c = GetParam();
    switch (c.to) {
    case Target::I2: {
        // No row expects 12345, so a conversion that reports success without writing anything
        // fails the comparison below.
        std::int16_t v = 12345;
        // Fatal, because which value to expect next depends on this result being the right one.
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
        ASSERT_EQ(c.from.toBool(&v), c.result);
        // In the mismatch rows boolean is false, so v starts as true and must still be true after
        // the failed call.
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

// The limits are tried on both sides: 32767 and -32768 fit an I2, while 32768 and -32769 are one
// step outside and mismatch instead of wrapping. The smallest I4 is written as -2147483647 - 1
// because 2147483648 does not fit an int literal. The low 16 bits of 65536 are all zero, so a
// Boolean conversion that narrowed to I2 first would wrongly give false.
INSTANTIATE_TEST_SUITE_P(
    Table, OleVariantConversion,
    testing::Values(
        // integers between themselves
        toInteger("I2ToI4", Variant::fromI2(-32768), Target::I4, -32768),
        toInteger("I2ToI2", Variant::fromI2(32767), Target::I2, 32767),
        toInteger("I4ToI4", Variant::fromI4(-2147483647 - 1), Target::I4, -2147483647 - 1),
        toInteger("I4InRangeToI2", Variant::fromI4(-32768), Target::I2, -32768),
        mismatch("I4AboveI2", Variant::fromI4(32768), Target::I2),
        mismatch("I4BelowI2", Variant::fromI4(-32769), Target::I2),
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
        // text only as text, both ways
        toText("TextToText", Variant::fromText(QStringLiteral("12")), QStringLiteral("12")),
        toText("EmptyTextToText", Variant::fromText(QString()), QString()),
        mismatch("NumericTextToI2", Variant::fromText(QStringLiteral("12")), Target::I2),
        mismatch("NumericTextToI4", Variant::fromText(QStringLiteral("12")), Target::I4),
        mismatch("TextToBool", Variant::fromText(QStringLiteral("True")), Target::Bool),
        mismatch("I4ToText", Variant::fromI4(12), Target::Text),
        mismatch("BoolToText", Variant::fromBool(true), Target::Text),
        // Empty is no value at all
        mismatch("EmptyToI2", Variant(), Target::I2), mismatch("EmptyToI4", Variant(), Target::I4),
        mismatch("EmptyToBool", Variant(), Target::Bool),
        mismatch("EmptyToText", Variant(), Target::Text)),
    [](const testing::TestParamInfo<Conversion> &info) { return std::string(info.param.name); });

// Equality takes in the kind as well as the value. True converts to the I4 -1 in the table above,
// yet the two Variants differ.
TEST(OleVariant, ValuesOfOneNumberButTwoKindsDiffer)
{
    EXPECT_NE(Variant::fromI2(5), Variant::fromI4(5));
    EXPECT_NE(Variant::fromBool(true), Variant::fromI4(-1));
    EXPECT_EQ(Variant::fromText(QStringLiteral("a")), Variant::fromText(QStringLiteral("a")));
    EXPECT_TRUE(Variant().isEmpty());
    // A zero is a value, so an I4 of 0 must not count as empty.
    EXPECT_FALSE(Variant::fromI4(0).isEmpty());
}

} // namespace
