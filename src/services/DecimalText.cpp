#include "services/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
constexpr int maximumDecimals = 15;

// Beyond this magnitude the readout form stops rounding and prints the integral digits.
constexpr double largeReadoutMagnitude = 1.0e13;

// Below 2^53 every whole number is a double, so "scaled + 0.5, truncated" is exact.
constexpr double exactScaledLimit = 9007199254740992.0;

int clampedDecimals (int decimals)
{
    jassert (decimals >= 0 && decimals <= maximumDecimals);
    return juce::jlimit (0, maximumDecimals, decimals);
}

uint64_t powerOfTen (int exponent)
{
    uint64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

juce::String sign (double value) { return value < 0.0 ? "-" : ""; }

// The rounding rule, or nothing where it would not be exact (or the value is not finite).
std::optional<juce::String> exactFixedDecimals (double value, int decimals)
{
    if (! std::isfinite (value))
        return std::nullopt;

    const auto unit = powerOfTen (decimals);
    const double scaled = std::abs (value) * static_cast<double> (unit);
    if (scaled >= exactScaledLimit)
        return std::nullopt;

    const auto rounded = static_cast<uint64_t> (scaled + 0.5);
    auto text = sign (value) + juce::String (rounded / unit);
    if (decimals > 0)
        text << "." << juce::String (rounded % unit).paddedLeft ('0', decimals);
    return text;
}

juce::String nonFiniteText (double value)
{
    if (std::isnan (value))
        return "nan";
    return value < 0.0 ? "-inf" : "inf";
}

// Every whole part of a finite double, digit for digit (up to 309 of them).
juce::String integralDigits (double value)
{
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), std::trunc (std::abs (value)),
                                       std::chars_format::fixed, 0);
    jassert (result.ec == std::errc());
    return juce::String (buffer, static_cast<size_t> (result.ptr - buffer));
}
} // namespace

juce::String formatFixedDecimals (double value, int decimals)
{
    decimals = clampedDecimals (decimals);

    if (! std::isfinite (value))
        return nonFiniteText (value);

    if (std::abs (value) < largeReadoutMagnitude)
        if (auto text = exactFixedDecimals (value, decimals))
            return *text;

    auto text = sign (value) + integralDigits (value);
    if (decimals > 0)
        text << "." << juce::String::repeatedString ("0", decimals);
    return text;
}

juce::String formatTwoDecimals (double value)
{
    return formatFixedDecimals (value, 2);
}

juce::String formatFixedDecimalsOrPlain (double value, int decimals)
{
    if (auto text = exactFixedDecimals (value, clampedDecimals (decimals)))
        return *text;
    return juce::String (value);
}
