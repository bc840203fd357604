#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The right-click menu of the sliders and value buttons: "Edit Value" (only when an edit function
// is given) above "Reset Value". It knows nothing of values; the chosen item runs its function
// later on the message thread, so the functions must check that what they act on still exists.
class SliderContextMenu
{
public:
    // The dark look every such menu shares; one instance lives from the first menu to exit.
    class LookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        LookAndFeel();
        ~LookAndFeel() override;
    };

    // Opens the menu at `target` and returns at once.
    static void show (juce::Component* target, std::function<void()> resetCallback, std::function<void()> editCallback);

    // The look every menu is shown with.
    static LookAndFeel& sharedLookAndFeel();

    SliderContextMenu() = delete;
};
