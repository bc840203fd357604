#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a number typed into a value dialog: an optional ASCII sign, then digits, or digits, a
// point and at least one more digit. A comma counts as the point; spaces around the text are
// ignored. Anything else (exponents, grouping, inner spaces, a trailing point) is no number.
// Too many digits for a float give an infinity of their sign, which the callers' limits clamp.
std::optional<float> parseNumberInput (const juce::String& text);
