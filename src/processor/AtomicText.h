#pragma once

#include <juce_core/juce_core.h>

// A text that one thread may replace while another reads it. Readers always see a whole
// string, old or new, never a half-written one. Only message-thread code uses it, so the
// short spin lock never meets the audio thread.
class AtomicText
{
public:
    explicit AtomicText (juce::String initial = {}) : text (std::move (initial)) {}

    juce::String load() const
    {
        const juce::SpinLock::ScopedLockType guard (lock);
        return text;
    }

    void store (const juce::String& newText)
    {
        juce::String previous;
        {
            const juce::SpinLock::ScopedLockType guard (lock);
            previous = std::exchange (text, newText);
        }
        // previous releases its storage here, outside the lock
    }

private:
    mutable juce::SpinLock lock;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (AtomicText)
};
