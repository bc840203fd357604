#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditContext;

// One line at the bottom right of the main screen telling how far the output plays behind the
// live input ("Live", "0.25 seconds behind", "1 minute 1.50 seconds behind"). It polls the
// processor 60 times a second but builds a new text and repaints only when the lag, in whole
// hundredths of a second, changes. Hovering explains it on the editor's hint line.
class LiveLagReadout : public juce::Component,
                       public juce::Timer
{
public:
    explicit LiveLagReadout (EditContext&);
    ~LiveLagReadout() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Reads the processor's lag and takes a new text when the shown hundredths changed.
    void updateText();

    const juce::String& getText() const noexcept { return text; }

private:
    EditContext& edit;
    int lastHundredths = -1; // no computed value equals it, so the first update sets a text
    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveLagReadout)
};
