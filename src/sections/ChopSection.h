#pragma once

#include "sections/ValueColumn.h"

#include <array>

class EditContext;

// The half oval of the chop section on which the chop window length is chosen: five wedges,
// "1/8" to "2 Bars" from left to right, the current one lit and the one under the mouse shaded.
// A press on another wedge is one undoable edit; the hint names the length and the tempo it
// follows from.
class ChopWindowOvalSelector : public juce::Component,
                               private juce::Timer
{
public:
    explicit ChopWindowOvalSelector (EditContext&);
    ~ChopWindowOvalSelector() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The wedge under a point of the component, or -1 for none.
    int segmentAt (float x, float y) const;

private:
    void timerCallback() override;
    void updateHint();
    int currentSegment() const;

    // The ellipse is 148 high, so its centre sits on the flat lower edge at y 74.
    static constexpr float centreY = 74.0f;

    EditContext& edit;
    std::array<juce::Path, 5> segmentPaths;
    std::array<juce::Point<float>, 5> labelPositions;
    std::array<juce::String, 5> segmentLabels;
    int hoveredSegment = -1;
    int lastChopLengthId = -1;
    juce::Font labelFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChopWindowOvalSelector)
};

// The small round button on the selector's corner that steps the window smoothing Off, Default,
// High. The disc is lit from the left by `fillFraction`; only the disc takes the mouse.
class ChopSmoothCircleButton : public juce::Button
{
public:
    ChopSmoothCircleButton();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> mouseEnterCallback;
    std::function<void()> mouseExitCallback;
    float fillFraction = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChopSmoothCircleButton)
};

// The panel of Chop mode in three equal columns: the chop window (selector and smoothing
// button), the chop speed and the chop pitch, each of the last two with a title, a readout
// between its arrows, a unit label and a slider. Speed and pitch are the Simple mode's
// parameters. The panel polls them and the smoothing 60 times a second.
class ChopSection : public juce::Component,
                    private juce::Timer
{
public:
    explicit ChopSection (EditContext&);
    ~ChopSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    // The children's construction steps, in the order the constructor runs them: sliders,
    // arrows, value buttons, then the smoothing disc on top.
    void createSpeedSlider();
    void createPitchSlider();
    void createSpeedArrowButtons();
    void createPitchArrowButtons();
    void createManualEditButtons();
    void createSmoothButton();

    void updateSpeedHint();
    void updatePitchHint();
    void updateSmoothButtonHint();

    // Columns of a third of the width: exact for readouts, sliders and value buttons.
    ValueReadout::Column column (int index) const;

    EditContext& edit;
    juce::Font valueFont;
    SectionArrowArt arrowArt;
    ValueReadout readout;
    std::unique_ptr<juce::Drawable> windowTitle;
    std::unique_ptr<ChopWindowOvalSelector> chopWindowSelector;
    std::unique_ptr<ValueColumn> speed;
    std::unique_ptr<ValueColumn> pitch;
    std::unique_ptr<ChopSmoothCircleButton> chopSmoothButton;
    float lastSmoothMs = -1.0f;
    int smoothButtonInset = 15;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChopSection)
};
