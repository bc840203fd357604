/*
 * Fills a popup menu with one or two items, each carrying its own function, and shows it
 * asynchronously, so show has returned before an item can run.
 */
#include "widgets/SliderContextMenu.h"

SliderContextMenu::LookAndFeel::LookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xFF292A2D));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFF));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xFF555555));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFF4B4C4F));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFFFFFFFF));
}

SliderContextMenu::LookAndFeel::~LookAndFeel() = default;

SliderContextMenu::LookAndFeel& SliderContextMenu::sharedLookAndFeel()
{
    // The menu refers to its look without owning it and stays open after show returns, so the look
    // has to outlive that call.
    static LookAndFeel look;
    return look;
}

void SliderContextMenu::show (juce::Component* target, std::function<void()> resetCallback, std::function<void()> editCallback)
{
    // "Reset Value" is added even when its function is empty. Calling an empty std::function
    // throws, so the wrapper tests it first and choosing the item then does nothing.
    const auto runIfSet = [] (std::function<void()> function)
    {
        return [function = std::move (function)]
        {
            if (function)
                function();
        };
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&sharedLookAndFeel());

    if (editCallback)
        menu.addItem ("Edit Value", runIfSet (std::move (editCallback)));

    menu.addItem ("Reset Value", runIfSet (std::move (resetCallback)));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target));
}
