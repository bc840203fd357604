#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditContext;

// The settings menu's colours; everything else is drawn as the framework's default look.
class SettingsMenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SettingsMenuLookAndFeel();
};

// Builds the settings menu afresh, from the state of the moment, each time the settings button
// opens it. The menu is shown asynchronously and the window may close while it is open, so this
// invisible component is what every item's action checks first: once it is gone, picking an
// item does nothing. Never added to a parent.
class SettingsMenu : public juce::Component
{
public:
    explicit SettingsMenu (EditContext&);
    ~SettingsMenu() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    juce::PopupMenu buildPopupMenu();

private:
    // The action, run only while this menu holder still exists.
    std::function<void()> whileAlive (std::function<void (SettingsMenu&)> action);

    juce::PopupMenu buildPresetMenu (int folder);
    juce::PopupMenu buildEffectsMenu();
    juce::PopupMenu buildSpindownEngineMenu();
    juce::PopupMenu::Item buildScaleItem();

    void openManual();
    void revealPresetFolder();

    EditContext& edit;
    SettingsMenuLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenu)
};
