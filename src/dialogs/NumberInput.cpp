#include "dialogs/NumberInput.h"

#include <cmath>

namespace
{
bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

// The grammar without the sign: digits, or digits (possibly none) then a point then digits.
bool isUnsignedDecimal (juce::String::CharPointerType p)
{
    bool digitsBeforePoint = false;
    while (isAsciiDigit (*p))
    {
        digitsBeforePoint = true;
        ++p;
    }

    if (p.isEmpty())
        return digitsBeforePoint;
    if (*p != '.')
        return false;
    ++p;

    bool digitsAfterPoint = false;
    while (isAsciiDigit (*p))
    {
        digitsAfterPoint = true;
        ++p;
    }
    return digitsAfterPoint && p.isEmpty();
}
} // namespace

std::optional<float> parseNumberInput (const juce::String& typed)
{
    const auto text = typed.trim().replaceCharacter (',', '.');
    if (text.isEmpty())
        return std::nullopt;

    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;

    if (! isUnsignedDecimal (p))
        return std::nullopt;
    // The framework's reader drops the sign of a zero; "-0" stays negative zero.
    const auto magnitude = std::abs (text.getDoubleValue());
    return static_cast<float> (negative ? -magnitude : magnitude);
}
