/*
 * Checks the conversion between GUIDs and their text form in braces. Parsing takes either letter
 * case but no other variation, and reports bad text as an empty optional; printing gives upper
 * case, and its result must parse back to the same value. The interface ids are compared through
 * the same printing.
 */
#include "platform/ole/guid.h"

#include <gtest/gtest.h>

namespace {

TEST(OleGuid, FieldsComeFromTheirPlaceInTheText)
{
    // The digits run in sequence, so a group read from the wrong place or with its bytes swapped
    // gives a different number.
    const auto guid = GUID::fromString(QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->data1, 0x01234567u);
    EXPECT_EQ(guid->data2, 0x89ABu);
    EXPECT_EQ(guid->data3, 0xCDEFu);
    // The last two groups together fill these eight bytes in the order written: 0123 gives 01 and
    // 23, and the twelve digits after the hyphen give the other six.
    const std::array<std::uint8_t, 8> data4{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(guid->data4, data4);
}

// A text to parse and the form it must be printed in, which differ in letter case at most.
struct RoundTrip
{
    const char *text;
    const char *printed;
};

class OleGuidRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(OleGuidRoundTrip, PrintsInUpperCaseWithBraces)
{
    const auto guid = GUID::fromString(QString::fromLatin1(GetParam().text));
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->toString(), QString::fromLatin1(GetParam().printed));
    // Both sides are optionals, so a printed form that failed to parse would compare unequal and
    // be reported, not dereferenced.
    EXPECT_EQ(GUID::fromString(guid->toString()), guid);
}

// The first two pairs are the extremes, where lost leading zeros or a sign problem in a field
// would show. The other two have the same value in lower and in mixed case.
INSTANTIATE_TEST_SUITE_P(Texts, OleGuidRoundTrip,
                         testing::Values(RoundTrip{"{00000000-0000-0000-0000-000000000000}",
                                                   "{00000000-0000-0000-0000-000000000000}"},
                                         RoundTrip{"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
                                                   "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
                                         RoundTrip{"{6e1d3c52-8a4f-4b0e-9c3d-2f1a5b7c9e01}",
                                                   "{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"},
                                         RoundTrip{"{6e1D3c52-8A4f-4b0E-9C3d-2f1A5b7C9e01}",
                                                   "{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"}));

// These ids are fixed by COM, so a mistyped digit in a constant would make interface queries fail
// to match.
TEST(OleGuid, WellKnownInterfaces)
{
    EXPECT_EQ(IID_IUnknown.toString(), QStringLiteral("{00000000-0000-0000-C000-000000000046}"));
    EXPECT_EQ(IID_IDispatch.toString(), QStringLiteral("{00020400-0000-0000-C000-000000000046}"));
    EXPECT_EQ(IID_IClassFactory.toString(),
              QStringLiteral("{00000001-0000-0000-C000-000000000046}"));
}

class OleGuidRejects : public testing::TestWithParam<QString>
{
};

TEST_P(OleGuidRejects, Text)
{
    // The text is added to the message because the generated test names carry just an index.
    EXPECT_EQ(GUID::fromString(GetParam()), std::nullopt) << qPrintable(GetParam());
}

// A valid text has 32 digits, 4 hyphens and 2 braces, 38 characters in all. Several cases keep
// that length, so counting characters is not enough: the shifted group has 7 and 5 digits in place
// of 8 and 4, and others put a space, a plus sign or a foreign digit where a hex digit belongs. A
// general number parser may accept such characters, so each position has to be checked against the
// plain hex digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, OleGuidRejects,
    testing::Values(QString(), QStringLiteral("{}"),
                    // no braces, or only one
                    QStringLiteral("6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01"),
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01"),
                    QStringLiteral("6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    // other brackets, surrounding space
                    QStringLiteral("(6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01)"),
                    QStringLiteral(" {6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01} "),
                    // a digit too few or too many, groups shifted, hyphens missing
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E0}"),
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E012}"),
                    QStringLiteral("{6E1D3C5-28A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    QStringLiteral("{6E1D3C528A4F4B0E9C3D2F1A5B7C9E01}"),
                    // not hex digits
                    QStringLiteral("{6E1D3C5G-8A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E0 }"),
                    QStringLiteral("{+E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    // digits of another script, which Unicode calls digits
                    QStringLiteral("{\u0661E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E01}"),
                    QStringLiteral("{6E1D3C52-8A4F-4B0E-9C3D-2F1A5B7C9E\uFF10\uFF11}")));

} // namespace
