#include "services/NumberText.h"

namespace NumberText
{
namespace
{
// Reads a run of digits; false when its value exceeds `largest`.
bool digitsWithin (juce::CharPointer_UTF8& p, std::uint64_t largest)
{
    std::uint64_t value = 0;
    bool within = true;
    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        const auto digit = static_cast<std::uint64_t> (*p - '0');
        if (value > (largest - digit) / 10)
            within = false;
        else
            value = value * 10 + digit;
    }
    return within;
}

bool isSign (juce::juce_wchar c) { return c == '-' || c == '+'; }

// Far beyond any exponent a double can use, far below what an int holds.
constexpr std::uint64_t largestExponent = 9999;
} // namespace

bool fitsFrameworkReaders (juce::CharPointer_UTF8 text, std::uint64_t largestIntegerPart, juce::CharPointer_UTF8* end)
{
    auto p = text.findEndOfWhitespace();
    if (isSign (*p))
        ++p;

    bool fits = digitsWithin (p, largestIntegerPart);
    if (*p == '.')
    {
        ++p;
        digitsWithin (p, anyIntegerPart);
    }
    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (isSign (*exponent))
            ++exponent;
        if (juce::CharacterFunctions::isDigit (*exponent))
        {
            p = exponent;
            fits = digitsWithin (p, largestExponent) && fits;
        }
    }

    if (end != nullptr)
        *end = p;
    return fits;
}
} // namespace NumberText
