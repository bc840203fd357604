#include "sections/StretchSection.h"

#include "sections/SectionButtons.h"
#include "sections/SectionSlider.h"
#include "services/DecimalText.h"

#include <BinaryData.h>

namespace
{
constexpr float stretchStep = 0.05f;
}

StretchSection::StretchSection (EditContext& editContext)
    : edit (editContext),
      valueFont (makeSectionValueFont()),
      readout (valueFont)
{
    setOpaque (false);

    pitchTitle = sectionArt::loadDrawable (BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize);
    stretchTitle = sectionArt::loadDrawable (BinaryData::title_stretch_svg, BinaryData::title_stretch_svgSize);
    stretchUnitLabel = sectionArt::loadDrawable (BinaryData::stretch_factor_label_svg, BinaryData::stretch_factor_label_svgSize);
    pitchUnitLabel = sectionArt::loadDrawable (BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize);

    createStretchArrowButtons();
    createPitchArrowButtons();
    stretchValueFace = makeValueButtonFace (valueButtonWidth, valueButtonHeight);
    pitchValueFace = makeValueButtonFace (valueButtonWidth, valueButtonHeight);
    createManualEditButtons();
    createStretchSlider();
    createPitchSlider();

    setInterceptsMouseClicks (true, true);
    resized();
    repaint();
    startTimer (16);
}

StretchSection::~StretchSection()
{
    stopTimer();
    // The looks go before the sliders that use them.
    stretchSlider->setLookAndFeel (nullptr);
    pitchSlider->setLookAndFeel (nullptr);
}

void StretchSection::createStretchArrowButtons()
{
    const auto stepText = formatTwoDecimals (stretchStep);
    ArrowRow down { "stretchDownArrow", "LeftButton", true, &HostParameters::stretch, {},
                    [] (float v) { return stepDownToMultiple (v, stretchStep); }, &EditContext::changeStretch, ArrowRow::Forward::always, true,
                    [stepText] { return "Click to slow the audio down by " + stepText + "x without changing its pitch."; } };
    ArrowRow up { "stretchUpArrow", "RightButton", false, &HostParameters::stretch, {},
                  [] (float v) { return stepUpToMultiple (v, stretchStep); }, &EditContext::changeStretch, ArrowRow::Forward::always, true,
                  // At normal speed only the sibling edition goes faster; judged by the polled value.
                  [this, stepText] { return lastStretch >= 1.0f ? siblingEditionHint() : "Click to speed the audio up by " + stepText + "x without changing its pitch."; } };
    std::tie (stretchDownArrow, stretchUpArrow) = createArrowPair (*this, edit, arrowArt, valueFont, down, up);
}

void StretchSection::createPitchArrowButtons()
{
    const auto [down, up] = pitchArrowRows ("stretchPitchDownArrow", "stretchPitchUpArrow");
    std::tie (pitchDownArrow, pitchUpArrow) = createArrowPair (*this, edit, arrowArt, valueFont, down, up);
}

void StretchSection::createManualEditButtons()
{
    stretchValueButton = createValueButton (*this, edit, *stretchValueFace, valueFont,
                                            { "stretchValueButton", "ManualStretchEditButton", DialogRequest::manualStretch,
                                              "Click to manually enter a stretch factor.", "stretchSlider", 1.0 });
    // The same pitch, so the same dialog as in Simple mode.
    pitchValueButton = createValueButton (*this, edit, *pitchValueFace, valueFont,
                                          { "stretchPitchValueButton", "ManualPitchEditButton", DialogRequest::manualPitch,
                                            "Click to manually enter a pitch value in semitones.", "stretchPitchSlider", 0.0 });
    addAndMakeVisible (*stretchValueButton);
    addAndMakeVisible (*pitchValueButton);
}

void StretchSection::createStretchSlider()
{
    createSectionSlider (stretchSliderLookAndFeel, stretchSlider, *this, edit, isStretchDragging, lastStretch,
                         stretchSliderKnobs ("stretchSlider"), [this] { updateStretchHint(); });
}

void StretchSection::createPitchSlider()
{
    createSectionSlider (pitchSliderLookAndFeel, pitchSlider, *this, edit, isPitchDragging, lastPitch,
                         pitchSliderKnobs ("stretchPitchSlider", true), [this] { updatePitchHint(); });
}

void StretchSection::updateStretchHint()
{
    const auto stretch = formatTwoDecimals (stretchSlider->getValue());
    edit.setHint ("The current stretch is set to " + stretch + "x. The audio plays at " + stretch + "x speed while keeping its pitch.");
}

// Stretching keeps the pitch, so the total pitch change is the pitch alone.
void StretchSection::updatePitchHint()
{
    const auto pitch = formatTwoDecimals (static_cast<float> (pitchSlider->getValue()));
    edit.setHint ("The current pitch adjustment is set to " + pitch + " semitones. Total pitch change is " + pitch + " semitones.");
}

HalfColumnParts StretchSection::stretchColumn() const
{
    return { *stretchDownArrow, *stretchUpArrow, *stretchValueButton, *stretchSlider, stretchTitle.get(), stretchUnitLabel.get() };
}

HalfColumnParts StretchSection::pitchColumn() const
{
    return { *pitchDownArrow, *pitchUpArrow, *pitchValueButton, *pitchSlider, pitchTitle.get(), pitchUnitLabel.get() };
}

void StretchSection::resized()
{
    layOutHalfColumns (getWidth(), arrowArt, { sliderWidth, sliderY, valueButtonWidth, valueButtonHeight }, stretchColumn(), pitchColumn());
}

void StretchSection::paint (juce::Graphics& g)
{
    paintHalfColumnArt (g, getWidth(), stretchColumn(), pitchColumn());
    readout.draw (g, lastStretch, halfColumn (getWidth(), 0));
    readout.draw (g, lastPitch, halfColumn (getWidth(), 1));
}

void StretchSection::timerCallback()
{
    const auto& parameters = edit.parameters();
    followPolledValue (parameterValueOr (parameters.stretch, 1.0f), lastStretch, *stretchSlider, stretchTextArea, readout, halfColumn (getWidth(), 0), *this);
    followPolledValue (parameterValueOr (parameters.pitch, 0.0f), lastPitch, *pitchSlider, pitchTextArea, readout, halfColumn (getWidth(), 1), *this);
}
