// Typed numbers: plain decimals with an optional sign and a comma as the point; nothing else.
#include "dialogs/NumberInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct TypedCase
{
    const char* typed;
    std::optional<float> expected;
};

TEST (NumberInput, ReadsPlainDecimalsAndRefusesEverythingElse)
{
    // A comma is the decimal point, not a thousands separator: "1,000" reads as 1, and "1,000.5"
    // is refused for having two points. Digits may be missing before the point but not after it,
    // so ".5" passes and "5." does not.
    const TypedCase cases[] = {
        { "5", 5.0f },        { "-3", -3.0f },     { "+7", 7.0f },       { "2.5", 2.5f },
        { "2,5", 2.5f },      { ".5", 0.5f },      { "-,75", -0.75f },   { "007", 7.0f },
        { "1,000", 1.0f },    { "  3  ", 3.0f },   { "\t3", 3.0f },      { "", std::nullopt },
        { "   ", std::nullopt }, { "+", std::nullopt }, { "-", std::nullopt }, { ".", std::nullopt },
        { "5.", std::nullopt }, { "1.2.3", std::nullopt }, { "1,000.5", std::nullopt }, { "1e3", std::nullopt },
        { "1 000", std::nullopt }, { "--5", std::nullopt }, { "+-5", std::nullopt }, { "12a", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto result = parseNumberInput (c.typed);
        // Fatal, because the values below may only be read when both optionals are filled; it also
        // ends the table at the first mismatch.
        ASSERT_EQ (result.has_value(), c.expected.has_value()) << '"' << c.typed << '"';
        if (result.has_value())
        {
            EXPECT_FLOAT_EQ (*result, *c.expected) << '"' << c.typed << '"';
        }
    }
}

TEST (NumberInput, MinusZeroKeepsItsSign)
{
    const auto result = parseNumberInput ("-0");
    ASSERT_TRUE (result.has_value());
    EXPECT_EQ (*result, 0.0f);
    // -0.0f compares equal to 0.0f, so only the sign bit tells the two apart.
    EXPECT_TRUE (std::signbit (*result));
}

TEST (NumberInput, DigitsBeyondTheFloatRangeGiveAnInfinityOfTheirSign)
{
    // 600 nines lie beyond double's range too, about 1.8e308, not just float's 3.4e38.
    const auto digits = juce::String::repeatedString ("9", 600);
    EXPECT_EQ (parseNumberInput (digits), std::numeric_limits<float>::infinity());
    EXPECT_EQ (parseNumberInput ("-" + digits), -std::numeric_limits<float>::infinity());
}

TEST (NumberInput, OnlyAsciiDigitsAndSignsCount)
{
    EXPECT_FALSE (parseNumberInput (juce::String (juce::CharPointer_UTF8 ("\xd9\xa3"))).has_value()) << "Arabic-Indic three";
    // The literal is split so that the 5 is not taken as a further hex digit of the last escape.
    EXPECT_FALSE (parseNumberInput (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "5"))).has_value()) << "minus sign U+2212";
}
} // namespace
