#pragma once

#include <juce_core/juce_core.h>

// Numbers shown with a fixed count of decimals. Every readout, hint and report line goes
// through these instead of juce::String (x, n), which rounds exact ties to even (0.125 → "0.12")
// and silently cuts any result longer than its 48-character buffer.
//
// Rounding rule of both: the magnitude times 10^decimals, plus 0.5, truncated; a minus sign for
// any negative value, so -0.004 reads "-0.00" while -0.0 reads "0.00". Decimals run from 0 to 15.

// For texts that must always show exactly `decimals` digits after the point (readouts, hints):
// NaN → "nan", infinities → "inf" / "-inf"; a magnitude of 1e13 or more, where the rule above
// would no longer be exact, prints its integral digits followed by zeros.
juce::String formatFixedDecimals (double value, int decimals);

// formatFixedDecimals with two decimals: the form of every value readout and hint.
juce::String formatTwoDecimals (double value);

// For diagnostic lines: the same rounding while it is exact (magnitude × 10^decimals below 2^53),
// otherwise the value in juce::String's general form ("1e+300", "nan", "inf"), which keeps a
// hostile value short and recognisable.
juce::String formatFixedDecimalsOrPlain (double value, int decimals);
