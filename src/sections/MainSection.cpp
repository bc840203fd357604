#include "sections/MainSection.h"

#include "sections/SectionButtons.h"
#include "sections/SectionLayout.h"
#include "sections/SectionSlider.h"
#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

MainSection::MainSection (EditContext& editContext)
    : edit (editContext),
      valueFont (makeSectionValueFont()),
      readout (valueFont)
{
    setOpaque (false);

    pitchTitle = sectionArt::loadDrawable (BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize);
    speedTitle = sectionArt::loadDrawable (BinaryData::title_speed_svg, BinaryData::title_speed_svgSize);
    speedUnitLabel = sectionArt::loadDrawable (BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize);
    pitchUnitLabel = sectionArt::loadDrawable (BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize);

    createSpeedArrowButtons();
    createPitchArrowButtons();
    speedValueFace = makeValueButtonFace (valueButtonWidth, valueButtonHeight);
    pitchValueFace = makeValueButtonFace (valueButtonWidth, valueButtonHeight);
    createManualEditButtons();
    createSpeedSlider();
    createPitchSlider();

    setInterceptsMouseClicks (true, true);
    resized();
    repaint();
    startTimer (16);
}

MainSection::~MainSection()
{
    stopTimer();
    // The looks go before the sliders that use them.
    speedSlider->setLookAndFeel (nullptr);
    pitchSlider->setLookAndFeel (nullptr);
}

void MainSection::createSpeedArrowButtons()
{
    ArrowRow down { "speedDownArrow", "LeftButton", true, &HostParameters::speed, {},
                    [] (float v) { return stepDownToMultiple (v); }, &EditContext::changeSpeed, ArrowRow::Forward::always, true,
                    [] { return juce::String ("Click to reduce the speed of the audio by one whole semitone."); } };
    ArrowRow up { "speedUpArrow", "RightButton", false, &HostParameters::speed, {},
                  [] (float v) { return stepUpToMultiple (v); }, &EditContext::changeSpeed, ArrowRow::Forward::always, true,
                  // At full speed only the sibling edition goes faster; judged by the polled value.
                  [this] { return lastSpeed == 0.0f ? siblingEditionHint() : juce::String ("Click to increase the speed of the audio by one whole semitone."); } };
    std::tie (speedDownArrow, speedUpArrow) = createArrowPair (*this, edit, arrowArt, valueFont, down, up);
}

void MainSection::createPitchArrowButtons()
{
    const auto [down, up] = pitchArrowRows ("pitchDownArrow", "pitchUpArrow");
    std::tie (pitchDownArrow, pitchUpArrow) = createArrowPair (*this, edit, arrowArt, valueFont, down, up);
}

void MainSection::createManualEditButtons()
{
    speedValueButton = createValueButton (*this, edit, *speedValueFace, valueFont,
                                          { "speedValueButton", "ManualSpeedEditButton", DialogRequest::manualSpeed,
                                            "Click to manually enter a speed value in semitones.", "speedSlider", 0.0 });
    pitchValueButton = createValueButton (*this, edit, *pitchValueFace, valueFont,
                                          { "pitchValueButton", "ManualPitchEditButton", DialogRequest::manualPitch,
                                            "Click to manually enter a pitch value in semitones.", "pitchSlider", 0.0 });
    addAndMakeVisible (*speedValueButton);
    addAndMakeVisible (*pitchValueButton);
}

void MainSection::createSpeedSlider()
{
    createSectionSlider (speedSliderLookAndFeel, speedSlider, *this, edit, isSpeedDragging, lastSpeed,
                         speedSliderKnobs ("speedSlider", true), [this] { updateSpeedHint(); });
}

void MainSection::createPitchSlider()
{
    createSectionSlider (pitchSliderLookAndFeel, pitchSlider, *this, edit, isPitchDragging, lastPitch,
                         pitchSliderKnobs ("pitchSlider", true), [this] { updatePitchHint(); });
}

// The resulting speed and the total pitch come from the polled speed, so a hint written within
// a tick of a speed change may still describe the speed before it.
void MainSection::updateSpeedHint()
{
    edit.setHint ("The current speed is set to " + formatTwoDecimals (speedSlider->getValue()) + " semitones. "
                  + "Resulting playback speed is " + formatTwoDecimals (std::pow (2.0f, lastSpeed / 12.0f)) + "x.");
}

void MainSection::updatePitchHint()
{
    const auto pitch = static_cast<float> (pitchSlider->getValue());
    edit.setHint ("The current pitch adjustment is set to " + formatTwoDecimals (pitch) + " semitones. "
                  + "Total pitch change is " + formatTwoDecimals (lastSpeed + pitch) + " semitones.");
}

ValueReadout::Column MainSection::column (int index) const
{
    return halfColumn (getWidth(), index);
}

HalfColumnParts MainSection::speedColumn() const
{
    return { *speedDownArrow, *speedUpArrow, *speedValueButton, *speedSlider, speedTitle.get(), speedUnitLabel.get() };
}

HalfColumnParts MainSection::pitchColumn() const
{
    return { *pitchDownArrow, *pitchUpArrow, *pitchValueButton, *pitchSlider, pitchTitle.get(), pitchUnitLabel.get() };
}

void MainSection::resized()
{
    layOutHalfColumns (getWidth(), arrowArt, { sliderWidth, sliderY, valueButtonWidth, valueButtonHeight }, speedColumn(), pitchColumn());
}

void MainSection::paint (juce::Graphics& g)
{
    paintHalfColumnArt (g, getWidth(), speedColumn(), pitchColumn());
    readout.draw (g, lastSpeed, column (0));
    readout.draw (g, lastPitch, column (1));
}

void MainSection::timerCallback()
{
    const auto& parameters = edit.parameters();
    followPolledValue (parameterValueOr (parameters.speed, 0.0f), lastSpeed, *speedSlider, speedTextArea, readout, column (0), *this);
    followPolledValue (parameterValueOr (parameters.pitch, 0.0f), lastPitch, *pitchSlider, pitchTextArea, readout, column (1), *this);
}
