#include "sections/MainSection.h"

#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

// The resulting speed and the total pitch come from the polled speed, so a hint written within a
// tick of a speed change may still describe the speed before it.
MainSection::MainSection (EditContext& editContext)
    : HalfColumnPanel (editContext)
{
    const auto speedHint = [this] {
        edit.setHint ("The current speed is set to " + formatTwoDecimals (left->slider->getValue()) + " semitones. "
                      + "Resulting playback speed is " + formatTwoDecimals (std::pow (2.0f, left->shownValue() / 12.0f)) + "x.");
    };
    const auto pitchHint = [this] {
        const auto pitch = static_cast<float> (right->slider->getValue());
        edit.setHint ("The current pitch adjustment is set to " + formatTwoDecimals (pitch) + " semitones. "
                      + "Total pitch change is " + formatTwoDecimals (left->shownValue() + pitch) + " semitones.");
    };

    createColumns ({ { BinaryData::title_speed_svg, BinaryData::title_speed_svgSize },
                     { BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize },
                     { { "speedDownArrow", "LeftButton", true, &EditableParameters::speed, {}, [] (float v) { return stepDownToMultiple (v); },
                         ArrowRow::Forward::always, true, [] { return juce::String ("Click to reduce the speed of the audio by one whole semitone."); } },
                       { "speedUpArrow", "RightButton", false, &EditableParameters::speed, {}, [] (float v) { return stepUpToMultiple (v); },
                         ArrowRow::Forward::always, true,
                         // At full speed only the sibling edition goes faster; judged by the polled value.
                         [this] {
                             return left->shownValue() == 0.0f ? siblingEditionHint()
                                                               : juce::String ("Click to increase the speed of the audio by one whole semitone.");
                         } } },
                     { "speedValueButton", "ManualSpeedEditButton", DialogRequest::manualSpeed,
                       "Click to manually enter a speed value in semitones.", "speedSlider" },
                     speedSliderKnobs ("speedSlider", true),
                     ValueColumn::SliderLook::speed,
                     speedHint },
                   pitchColumnRow ("pitch", pitchHint));
}
