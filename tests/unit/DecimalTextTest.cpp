/*
 * Pins how numbers become text with a fixed number of decimals. One form writes out the whole
 * digits however large the value is; the other falls back to short exponent notation once scaling
 * makes the number too large. Both are driven by tables of the same case type, and results are
 * compared as strings, so NaN can be tested like any other value.
 */
#include "services/DecimalText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct DecimalCase
{
    double value;
    int decimals;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case,
// instead of dumping the struct's bytes.
void PrintTo (const DecimalCase& c, std::ostream* os) { *os << c.value << " with " << c.decimals << " decimals"; }

class ReadoutDecimals : public testing::TestWithParam<DecimalCase>
{
};

TEST_P (ReadoutDecimals, RoundsHalvesAwayFromZeroAndStaysDefinedForAnyValue)
{
    EXPECT_EQ (formatFixedDecimals (GetParam().value, GetParam().decimals), GetParam().expected);
}

// For 0.125 the scaled value is exactly 12.5, which rounds to 13. A value below zero keeps its
// minus even when it rounds to zero, but negative zero prints without one. At 1.0e13 + 0.5 the
// fraction is dropped, not rounded up into the whole part.
INSTANTIATE_TEST_SUITE_P (Table, ReadoutDecimals, testing::Values (
    DecimalCase { 0.0, 2, "0.00" },
    DecimalCase { -3.0, 2, "-3.00" },
    DecimalCase { 7.0, 2, "7.00" },
    DecimalCase { 0.125, 2, "0.13" },          // an exact tie goes up, not to even
    DecimalCase { -0.125, 2, "-0.13" },
    DecimalCase { -0.004, 2, "-0.00" },        // negative values keep their sign
    DecimalCase { -0.0, 2, "0.00" },
    DecimalCase { 99.996, 2, "100.00" },       // the carry reaches the whole part
    DecimalCase { 0.05, 2, "0.05" },           // the fraction keeps its leading zero
    DecimalCase { 9999999999999.99, 2, "9999999999999.99" },
    DecimalCase { 1.0e13 + 0.5, 2, "10000000000000.00" },
    DecimalCase { -2.5e15, 2, "-2500000000000000.00" },
    DecimalCase { 1.0e20, 2, "100000000000000000000.00" },
    DecimalCase { nan, 2, "nan" },
    DecimalCase { infinity, 2, "inf" },
    DecimalCase { -infinity, 2, "-inf" },
    DecimalCase { 1.23456789, 4, "1.2346" },
    DecimalCase { 2.5, 0, "3" },
    DecimalCase { 0.0625, 3, "0.063" },
    DecimalCase { 5.0e12, 6, "5000000000000.000000" })); // too fine for the rule: whole digits

TEST (ReadoutDecimals, HugeValuesPrintAllTheirWholeDigits)
{
    // The largest float is a whole number of 39 digits, and all of them have to be exact.
    EXPECT_EQ (formatTwoDecimals (std::numeric_limits<float>::max()), "340282346638528859811704183484516925440.00");

    const auto largest = formatTwoDecimals (std::numeric_limits<double>::max());
    // 309 whole digits, then the point and two zeros.
    EXPECT_EQ (largest.length(), 309 + 3);
    EXPECT_TRUE (largest.startsWith ("17976931348623157")) << largest;
}

TEST (ReadoutDecimals, TwoDecimalsIsTheReadoutForm)
{
    for (const double value : { 0.125, -0.004, 1.0e300, nan })
        EXPECT_EQ (formatTwoDecimals (value), formatFixedDecimals (value, 2));
}

class ReportDecimals : public testing::TestWithParam<DecimalCase>
{
};

TEST_P (ReportDecimals, ExactWhereTheRuleIsExactPlainNumberBeyond)
{
    EXPECT_EQ (formatFixedDecimalsOrPlain (GetParam().value, GetParam().decimals), GetParam().expected);
}

// 0.03125 scales to 312.5 and so ends in 0.0313. The limit lies between 9.0e9 and 9.1e9 at six
// decimals, since 2^53 is about 9.007e15.
INSTANTIATE_TEST_SUITE_P (Table, ReportDecimals, testing::Values (
    DecimalCase { 1.0, 4, "1.0000" },
    DecimalCase { 0.03125, 4, "0.0313" },
    DecimalCase { -0.004, 2, "-0.00" },
    DecimalCase { 120.0, 3, "120.000" },
    DecimalCase { 17.333333333, 6, "17.333333" },
    DecimalCase { 0.0, 1, "0.0" },
    DecimalCase { 1.0e300, 6, "1e+300" },     // a hostile host position stays short
    DecimalCase { 9.1e9, 6, "9.1e+09" },      // 9.1e15 ≥ 2^53 after scaling
    DecimalCase { 9.0e9, 6, "9000000000.000000" },
    DecimalCase { nan, 2, "nan" },
    DecimalCase { infinity, 3, "inf" },
    DecimalCase { -infinity, 3, "-inf" }));
} // namespace
