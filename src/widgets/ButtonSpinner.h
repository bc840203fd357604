#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The spinning-wait animation that a busy button shows over its face. It repaints itself fifty
// times a second for its whole life, shown or not, so a button can show it at once.
class SvgButtonSpinner : public juce::Component,
                         private juce::Timer
{
public:
    SvgButtonSpinner();
    ~SvgButtonSpinner() override;

    void paint (juce::Graphics&) override;

    juce::Colour colour { 0xFFFFFFFF };

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButtonSpinner)
};

// The toggle button's spinner is the same animation.
using WrenDrawableButtonSpinner = SvgButtonSpinner;
