#pragma once

#include "sections/SelectableColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditContext;

// A caption-only button of the mode strip; the strip paints the shape behind it. It reports
// the pointer entering (true) and leaving (false) through `hoverCallback`.
class MainControlButton : public juce::Button
{
public:
    explicit MainControlButton (const juce::String& caption);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void (bool)> hoverCallback;
    juce::String text;
    juce::Font font;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainControlButton)
};

// The strip between the top section and the waveform: three mode buttons on the left (an
// undoable mode change each) and the gain-stage and limiter toggles on the right. It shows the
// mode and the toggles as it finds them at its 60 Hz poll, so a change made anywhere (undo,
// preset, host) shows within a tick, and a click shows no sooner.
class MainControlSection : public juce::Component,
                           private juce::Timer
{
public:
    explicit MainControlSection (EditContext&);
    ~MainControlSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static inline const juce::Colour& selectedColour = SelectableColours::selected;
    static inline const juce::Colour& idleColour = SelectableColours::idle;
    static inline const juce::Colour& hoverColour = SelectableColours::hovered;

private:
    void timerCallback() override;

    void addButton (std::unique_ptr<MainControlButton>& button,
                    const juce::String& caption,
                    const juce::String& componentId,
                    std::function<void (MainControlSection&)> click,
                    std::function<void (MainControlSection&)> writeHint);
    MainControlButton* currentModeButton() const;
    void updateGainStageHint();
    void updateLimiterHint();

    EditContext& edit;
    std::unique_ptr<MainControlButton> simpleModeButton;
    std::unique_ptr<MainControlButton> chopModeButton;
    std::unique_ptr<MainControlButton> stretchModeButton;
    std::unique_ptr<MainControlButton> gainStageButton;
    std::unique_ptr<MainControlButton> limiterButton;
    MainControlButton* hoveredButton = nullptr;
    int lastPlaybackMode = -1;
    bool gainStageOn = true;
    bool limiterOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainControlSection)
};
