/*
 * Describes a speed column on the left and a pitch column on the right as table rows, has the base
 * class build them, then creates the controls in a fixed order. The hint writers run later, as
 * callbacks held by the columns, and read the sliders and the current speed afresh on each call.
 */
#include "sections/MainSection.h"

#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

MainSection::MainSection (EditContext& editContext)
    : HalfColumnPanel (editContext)
{
    // Comes first because the create steps below work through the columns. The value button and
    // the slider both name "speedSlider": "Reset Value" finds its slider by that ID, so the two
    // strings must stay equal. The speed arrows name no slider, so they step from the parameter's
    // own value.
    createColumns ({ { BinaryData::title_speed_svg, BinaryData::title_speed_svgSize },
                     { BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize },
                     { { "speedDownArrow", "LeftButton", true, &parameterInfo (HostParameter::speed), {}, [] (float v) { return stepDownToMultiple (v); },
                         ArrowRow::Forward::always, true, [] { return juce::String ("Click to reduce the speed of the audio by one whole semitone."); } },
                       { "speedUpArrow", "RightButton", false, &parameterInfo (HostParameter::speed), {}, [] (float v) { return stepUpToMultiple (v); },
                         ArrowRow::Forward::always, true,
                         // At full speed only the sibling edition goes faster.
                         [this] {
                             // Chosen each time the pointer enters the arrow, not when the panel
                             // is built. The comparison is exact, so a speed of -0.01 still gets
                             // the ordinary text.
                             return left->currentValue() == 0.0f ? siblingEditionHint()
                                                               : juce::String ("Click to increase the speed of the audio by one whole semitone.");
                         } } },
                     { "speedValueButton", "ManualSpeedEditButton", DialogRequest::manualSpeed,
                       "Click to manually enter a speed value in semitones.", "speedSlider" },
                     semitoneSliderKnobs ("speedSlider", parameterInfo (HostParameter::speed)),
                     ValueColumn::SliderLook::speed,
                     [this] { updateSpeedHint(); } },
                   pitchColumnRow ("pitch", [this] { updatePitchHint(); }));

    createSpeedArrowButtons();
    createPitchArrowButtons();
    createManualEditButtons();
    createSpeedSlider();
    createPitchSlider();
    startShowing();
}

void MainSection::createSpeedArrowButtons() { left->createArrows (arrowArt, valueFont); }
void MainSection::createSpeedSlider() { left->createSlider(); }

// The resulting speed and the total pitch come from the speed as it is now, so a hint written
// right after a speed change describes the new speed.
void MainSection::updateSpeedHint()
{
    // Twelve semitones halve or double the speed: -12 gives 2^(-1) = 0.5x, and 0 gives 1x.
    edit.setHint ("The current speed is set to " + formatTwoDecimals (left->slider->getValue()) + " semitones. "
                  + "Resulting playback speed is " + formatTwoDecimals (std::pow (2.0f, left->currentValue() / 12.0f)) + "x.");
}

void MainSection::updatePitchHint()
{
    const auto pitch = static_cast<float> (right->slider->getValue());
    // Speed shifts the pitch as well, so the two add up: a speed of -3 with a pitch of 2 reports a
    // total of -1.
    edit.setHint ("The current pitch adjustment is set to " + formatTwoDecimals (pitch) + " semitones. "
                  + "Total pitch change is " + formatTwoDecimals (left->currentValue() + pitch) + " semitones.");
}
