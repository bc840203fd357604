#include "sections/MainSection.h"

#include "editor/PluginProcessorEditor.h"
#include "sections/SectionButtons.h"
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

    pitchTitle = loadSectionDrawable (BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize);
    speedTitle = loadSectionDrawable (BinaryData::title_speed_svg, BinaryData::title_speed_svgSize);
    speedUnitLabel = loadSectionDrawable (BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize);
    pitchUnitLabel = loadSectionDrawable (BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize);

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
    ArrowRow down { "pitchDownArrow", "LeftButton", true, &PluginProcessor::pitchParameter, {},
                    [] (float v) { return stepDownToMultiple (v); }, &PluginProcessorEditor::changePitch, ArrowRow::Forward::never, true,
                    [] { return juce::String ("Click to reduce the pitch of the audio by one whole semitone."); } };
    ArrowRow up { "pitchUpArrow", "RightButton", false, &PluginProcessor::pitchParameter, {},
                  [] (float v) { return stepUpToMultiple (v); }, &PluginProcessorEditor::changePitch, ArrowRow::Forward::never, true,
                  [] { return juce::String ("Click to increase the pitch of the audio by one whole semitone."); } };
    std::tie (pitchDownArrow, pitchUpArrow) = createArrowPair (*this, editor, arrowArt, valueFont, down, up);
}

void MainSection::createManualEditButtons()
{
    speedValueButton = createValueButton (*this, editor, *speedValueFace, valueFont,
                                          { "speedValueButton", "ManualSpeedEditButton", &SharedStateBlock::speedDialogRequested,
                                            "Click to manually enter a speed value in semitones.", "speedSlider", 0.0 });
    pitchValueButton = createValueButton (*this, editor, *pitchValueFace, valueFont,
                                          { "pitchValueButton", "ManualPitchEditButton", &SharedStateBlock::pitchDialogRequested,
                                            "Click to manually enter a pitch value in semitones.", "pitchSlider", 0.0 });
    addAndMakeVisible (*speedValueButton);
    addAndMakeVisible (*pitchValueButton);
}

void MainSection::createSpeedSlider()
{
    speedSliderLookAndFeel = std::make_unique<SpeedSliderCLAF>();
    speedSlider = std::make_unique<WrenSlider>();
    speedSlider->setLookAndFeel (speedSliderLookAndFeel.get());
    bindSectionSlider (*speedSlider, *this, editor, isSpeedDragging, lastSpeed, speedSliderKnobs ("speedSlider", true), [this] { updateSpeedHint(); });
    addAndMakeVisible (*speedSlider);
}

void MainSection::createPitchSlider()
{
    pitchSliderLookAndFeel = std::make_unique<PitchSliderCLAF>();
    pitchSlider = std::make_unique<WrenSlider>();
    pitchSlider->setLookAndFeel (pitchSliderLookAndFeel.get());
    bindSectionSlider (*pitchSlider, *this, editor, isPitchDragging, lastPitch, pitchSliderKnobs ("pitchSlider", true), [this] { updatePitchHint(); });
    addAndMakeVisible (*pitchSlider);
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
    const float halfF = static_cast<float> (getWidth()) * 0.5f;
    return { halfF * static_cast<float> (index), halfF };
}

void MainSection::resized()
{
    const int width = getWidth();
    const int half = width / 2;
    const int quarter = width / 4;
    const int threeQuarter = half + quarter;
    const float halfF = static_cast<float> (width) * 0.5f;
    const auto left = roundedSizeOf (*arrowArt.arrowLeftIcon);
    const auto right = roundedSizeOf (*arrowArt.arrowRightIcon);
    constexpr int arrowY = 102;
    constexpr int arrowReach = 80;

    speedDownArrow->setBounds (quarter - left.x / 2 - arrowReach, arrowY, left.x, left.y);
    speedUpArrow->setBounds (quarter - right.x / 2 + arrowReach, arrowY, right.x, right.y);
    pitchDownArrow->setBounds (threeQuarter - left.x / 2 - arrowReach, arrowY, left.x, left.y);
    pitchUpArrow->setBounds (threeQuarter - right.x / 2 + arrowReach, arrowY, right.x, right.y);

    const float sliderLeft = (static_cast<float> (half) - sliderWidth) * 0.5f;
    speedSlider->setBounds (static_cast<int> (sliderLeft), static_cast<int> (sliderY), static_cast<int> (sliderWidth), 40);
    pitchSlider->setBounds (static_cast<int> (sliderLeft + static_cast<float> (half)), static_cast<int> (sliderY), static_cast<int> (sliderWidth), 40);

    // The readouts are centred on the exact half, so their buttons are too (rounding ties to even).
    const float buttonLeft = (halfF - valueButtonWidth) * 0.5f;
    const int buttonWidth = juce::roundToInt (valueButtonWidth);
    const int buttonHeight = juce::roundToInt (valueButtonHeight);
    speedValueButton->setBounds (juce::roundToInt (buttonLeft), 96, buttonWidth, buttonHeight);
    pitchValueButton->setBounds (juce::roundToInt (buttonLeft + halfF), 96, buttonWidth, buttonHeight);
}

void MainSection::paint (juce::Graphics& g)
{
    const float half = static_cast<float> (getWidth() / 2);
    const auto centredIn = [half] (const juce::Drawable* image, float columnLeft) {
        return image != nullptr ? (half - static_cast<float> (roundedSizeOf (*image).x)) * 0.5f + columnLeft : 0.0f;
    };

    drawImageAt (g, speedTitle.get(), centredIn (speedTitle.get(), 0.0f), 44.0f);
    drawImageAt (g, pitchTitle.get(), centredIn (pitchTitle.get(), half), 44.0f);
    drawImageAt (g, speedUnitLabel.get(), centredIn (speedUnitLabel.get(), 0.0f), 136.0f);
    drawImageAt (g, pitchUnitLabel.get(), centredIn (pitchUnitLabel.get(), half), 136.0f);
    readout.draw (g, lastSpeed, column (0));
    readout.draw (g, lastPitch, column (1));
}

void MainSection::timerCallback()
{
    // A host may put any value into a parameter; the slider (and its look's image caches) only
    // ever sees finite ones, while the readout shows whatever the parameter holds.
    const auto follow = [this] (const juce::AudioParameterFloat* parameter, float& last, WrenSlider& slider, ReadoutArea& area, int index) {
        const float value = parameter != nullptr ? parameter->get() : 0.0f;
        if (! takePolledValue (last, value))
            return;
        if (std::isfinite (value))
            slider.setValue (value, juce::dontSendNotification);
        area.moveTo (readout.areaOf (value, column (index)), *this);
    };

    auto& processor = editor.pluginProcessor;
    follow (processor.speedParameter, lastSpeed, *speedSlider, speedTextArea, 0);
    follow (processor.pitchParameter, lastPitch, *pitchSlider, pitchTextArea, 1);
}
