#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A full screen of the editor. Its constructor calls initialiseScreen and
// initialiseScreenContents before it creates any child, and activateScreen last but one,
// before its timer starts.
class ScreenInterface : public juce::Component
{
public:
    ~ScreenInterface() override = default;

    void paint (juce::Graphics&) override = 0;
    void resized() override = 0;

    virtual void initialiseScreen() = 0;
    virtual void initialiseScreenContents() = 0;
    virtual void activateScreen() = 0;
};
