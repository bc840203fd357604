#pragma once

#include <juce_core/juce_core.h>

// The compiler's date and time of this build, e.g. "Nov  5 2026" (the day padded with a blank)
// and "04:16:54". The diagnostics report prints them as they stand.
extern const char* const buildDateText;
extern const char* const buildTimeText;

// When this build was compiled, in words relative to now in the machine's local time:
// "Today - 3 hours ago at 4:16am", "Yesterday - at 11:59pm", "Five Days Ago - at 4:16am",
// "Nov 19, 2026", or "Unknown" when the build texts cannot be read.
juce::String getRelativeBuildDate();

// The same for given build texts and a given current time (milliseconds since 1970).
juce::String getRelativeBuildDate (const juce::String& dateText, const juce::String& timeText, juce::int64 nowMs);
