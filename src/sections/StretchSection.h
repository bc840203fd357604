#pragma once

#include "sections/SectionArt.h"
#include "sections/SectionLayout.h"
#include "sections/ValueReadout.h"
#include "widgets/SliderLooks.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenSlider.h"

class EditContext;

// The panel of Stretch mode, the twin of the Simple-mode panel: the time-stretch factor on the
// left (0.5 to 1.0, where 1.0 is normal speed) and the same pitch as Simple mode on the right.
// It mirrors the two parameters by polling them 60 times a second and never reads the speed.
class StretchSection : public juce::Component,
                       private juce::Timer
{
public:
    explicit StretchSection (EditContext&);
    ~StretchSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    void createStretchArrowButtons();
    void createPitchArrowButtons();
    void createManualEditButtons();
    void createStretchSlider();
    void createPitchSlider();

    void updateStretchHint();
    void updatePitchHint();

    HalfColumnParts stretchColumn() const;
    HalfColumnParts pitchColumn() const;

    EditContext& edit;
    juce::Font valueFont;
    std::unique_ptr<juce::Drawable> pitchTitle;
    std::unique_ptr<juce::Drawable> stretchTitle;
    std::unique_ptr<juce::Drawable> stretchUnitLabel;
    std::unique_ptr<juce::Drawable> pitchUnitLabel;
    SectionArrowArt arrowArt;
    std::unique_ptr<juce::Drawable> stretchValueFace;
    std::unique_ptr<juce::Drawable> pitchValueFace;
    float valueButtonHeight = 40.0f;
    float valueButtonWidth = 120.0f;
    std::unique_ptr<SvgButton> stretchDownArrow;
    std::unique_ptr<SvgButton> stretchUpArrow;
    std::unique_ptr<SvgButton> pitchDownArrow;
    std::unique_ptr<SvgButton> pitchUpArrow;
    std::unique_ptr<SvgButton> stretchValueButton;
    std::unique_ptr<SvgButton> pitchValueButton;
    float sliderWidth = 209.0f;
    float sliderY = 149.0f;
    std::unique_ptr<WrenSlider> stretchSlider;
    std::unique_ptr<WrenSlider> pitchSlider;
    bool isStretchDragging = false;
    bool isPitchDragging = false;
    std::unique_ptr<SpeedSliderCLAF> stretchSliderLookAndFeel;
    std::unique_ptr<PitchSliderCLAF> pitchSliderLookAndFeel;
    ValueReadout readout;
    float lastStretch = 1.0f;
    float lastPitch = 0.0f;
    ReadoutArea stretchTextArea;
    ReadoutArea pitchTextArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StretchSection)
};
