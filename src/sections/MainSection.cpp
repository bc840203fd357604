#include "sections/MainSection.h"

#include "editor/PluginProcessorEditor.h"
#include "sections/SectionButtons.h"
#include "sections/SectionLayout.h"
#include "sections/SectionSlider.h"
#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

MainSection::MainSection (PluginProcessorEditor& editorToUse)
    : editor (editorToUse),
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
    ArrowRow down { "speedDownArrow", "LeftButton", true, &PluginProcessor::speedParameter, {},
                    [] (float v) { return stepDownToMultiple (v); }, &PluginProcessorEditor::changeSpeed, ArrowRow::Forward::always, true,
                    [] { return juce::String ("Click to reduce the speed of the audio by one whole semitone."); } };
    ArrowRow up { "speedUpArrow", "RightButton", false, &PluginProcessor::speedParameter, {},
                  [] (float v) { return stepUpToMultiple (v); }, &PluginProcessorEditor::changeSpeed, ArrowRow::Forward::always, true,
                  // At full speed only the sibling edition goes faster; judged by the polled value.
                  [this] { return lastSpeed == 0.0f ? siblingEditionHint() : juce::String ("Click to increase the speed of the audio by one whole semitone."); } };
    std::tie (speedDownArrow, speedUpArrow) = createArrowPair (*this, editor, arrowArt, valueFont, down, up);
}

void MainSection::createPitchArrowButtons()
{
    const auto [down, up] = pitchArrowRows ("pitchDownArrow", "pitchUpArrow");
    std::tie (pitchDownArrow, pitchUpArrow) = createArrowPair (*this, editor, arrowArt, valueFont, down, up);
}

void MainSection::createManualEditButtons()
{
    speedValueButton = createValueButton (*this, editor, *speedValueFace, valueFont,
                                          { "speedValueButton", "ManualSpeedEditButton", DialogRequest::manualSpeed,
                                            "Click to manually enter a speed value in semitones.", "speedSlider", 0.0 });
    pitchValueButton = createValueButton (*this, editor, *pitchValueFace, valueFont,
                                          { "pitchValueButton", "ManualPitchEditButton", DialogRequest::manualPitch,
                                            "Click to manually enter a pitch value in semitones.", "pitchSlider", 0.0 });
    addAndMakeVisible (*speedValueButton);
    addAndMakeVisible (*pitchValueButton);
}

void MainSection::createSpeedSlider()
{
    createSectionSlider (speedSliderLookAndFeel, speedSlider, *this, editor, isSpeedDragging, lastSpeed,
                         speedSliderKnobs ("speedSlider", true), [this] { updateSpeedHint(); });
}

void MainSection::createPitchSlider()
{
    createSectionSlider (pitchSliderLookAndFeel, pitchSlider, *this, editor, isPitchDragging, lastPitch,
                         pitchSliderKnobs ("pitchSlider", true), [this] { updatePitchHint(); });
}

// The resulting speed and the total pitch come from the polled speed, so a hint written within
// a tick of a speed change may still describe the speed before it.
void MainSection::updateSpeedHint()
{
    editor.hintText = "The current speed is set to " + formatTwoDecimals (speedSlider->getValue()) + " semitones. "
                      + "Resulting playback speed is " + formatTwoDecimals (std::pow (2.0f, lastSpeed / 12.0f)) + "x.";
}

void MainSection::updatePitchHint()
{
    const auto pitch = static_cast<float> (pitchSlider->getValue());
    editor.hintText = "The current pitch adjustment is set to " + formatTwoDecimals (pitch) + " semitones. "
                      + "Total pitch change is " + formatTwoDecimals (lastSpeed + pitch) + " semitones.";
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
    auto& processor = editor.pluginProcessor;
    followPolledValue (parameterValueOr (processor.speedParameter, 0.0f), lastSpeed, *speedSlider, speedTextArea, readout, column (0), *this);
    followPolledValue (parameterValueOr (processor.pitchParameter, 0.0f), lastPitch, *pitchSlider, pitchTextArea, readout, column (1), *this);
}
