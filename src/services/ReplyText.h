#pragma once

#include <juce_core/juce_core.h>

// The text of a web reply's body, read as the framework reads unknown text (UTF-8 with or
// without a byte order mark, UTF-16 with one, else Windows-1252), but never past the body's end:
// the framework's reader runs past it when the body is nothing but a UTF-8 byte order mark. The
// text ends at the body's first zero character.
juce::String replyText (const juce::MemoryBlock& body);
