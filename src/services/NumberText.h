#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

// The framework reads numbers from text by adding digit after digit to a fixed-size signed
// integer, without looking for overflow: an integer part too large for its reader, or an
// exponent too large for an int, overflows it (undefined behaviour). Text from outside is
// checked with this first.
namespace NumberText
{
// The number at the start of the text (after blanks and one sign): an integer part of at most
// largestIntegerPart, any digits after the point, and an exponent of at most four digits'
// worth. Text that does not start with a number fits. `end`, when given, is set to just past
// the number.
bool fitsFrameworkReaders (juce::CharPointer_UTF8 text, std::uint64_t largestIntegerPart, juce::CharPointer_UTF8* end = nullptr);

// The integer parts that the framework's readers take without overflow: its 32-bit readers
// (juce::String::getIntValue, juce::var's conversions), its 64-bit ones (the JSON parser's
// integers) and its floating-point reader, which drops the digits it cannot use.
inline constexpr std::uint64_t largestFor32Bits = std::numeric_limits<std::int32_t>::max();
inline constexpr std::uint64_t largestFor64Bits = std::numeric_limits<std::int64_t>::max();
inline constexpr std::uint64_t anyIntegerPart = std::numeric_limits<std::uint64_t>::max();
} // namespace NumberText
