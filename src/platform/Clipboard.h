#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Puts the text on the system clipboard as plain text. On Linux the plug-in's own process
// serves the X11 CLIPBOARD and PRIMARY selections, so the text is there while the host runs.
// Message thread only.
void copyTextToClipboard (const juce::String& text);
} // namespace platform
