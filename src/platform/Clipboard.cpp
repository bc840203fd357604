/*
 * Forwards to JUCE's system clipboard, keeping the GUI module out of the header.
 */
#include "platform/Clipboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
void copyTextToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}
} // namespace platform
