#pragma once

#include "sections/SectionArt.h"
#include "sections/SectionLayout.h"
#include "sections/ValueReadout.h"
#include "widgets/SliderLooks.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenSlider.h"

class EditContext;

// The panel of Simple mode: speed on the left, pitch on the right, each with a title, a large
// readout between a down and an up arrow, a unit label and a slider. An invisible value button
// over each readout asks for the value's dialog. The panel paints no background; it mirrors the
// two parameters by polling them 60 times a second and changes them only through its controls.
class MainSection : public juce::Component,
                    private juce::Timer
{
public:
    explicit MainSection (EditContext&);
    ~MainSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    void createSpeedArrowButtons();
    void createPitchArrowButtons();
    void createManualEditButtons();
    void createSpeedSlider();
    void createPitchSlider();

    void updateSpeedHint();
    void updatePitchHint();

    ValueReadout::Column column (int index) const;
    HalfColumnParts speedColumn() const;
    HalfColumnParts pitchColumn() const;

    EditContext& edit;
    juce::Font valueFont;
    std::unique_ptr<juce::Drawable> pitchTitle;
    std::unique_ptr<juce::Drawable> speedTitle;
    std::unique_ptr<juce::Drawable> speedUnitLabel;
    std::unique_ptr<juce::Drawable> pitchUnitLabel;
    SectionArrowArt arrowArt;
    std::unique_ptr<juce::Drawable> speedValueFace;
    std::unique_ptr<juce::Drawable> pitchValueFace;
    float valueButtonHeight = 40.0f;
    float valueButtonWidth = 120.0f;
    std::unique_ptr<SvgButton> speedDownArrow;
    std::unique_ptr<SvgButton> speedUpArrow;
    std::unique_ptr<SvgButton> pitchDownArrow;
    std::unique_ptr<SvgButton> pitchUpArrow;
    std::unique_ptr<SvgButton> speedValueButton;
    std::unique_ptr<SvgButton> pitchValueButton;
    float sliderWidth = 209.0f;
    float sliderY = 149.0f;
    std::unique_ptr<WrenSlider> speedSlider;
    std::unique_ptr<WrenSlider> pitchSlider;
    bool isSpeedDragging = false;
    bool isPitchDragging = false;
    std::unique_ptr<SpeedSliderCLAF> speedSliderLookAndFeel;
    std::unique_ptr<PitchSliderCLAF> pitchSliderLookAndFeel;
    ValueReadout readout;
    float lastSpeed = 0.0f;
    float lastPitch = 0.0f;
    ReadoutArea speedTextArea;
    ReadoutArea pitchTextArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSection)
};
