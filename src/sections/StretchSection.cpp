/*
 * Describes the two value columns of the Stretch panel and writes their hint texts. The
 * constructor hands the column descriptions to createColumns, then creates the arrows, manual-edit
 * buttons and sliders, and calls startShowing last. The stretch column is described here in full,
 * while the pitch column takes its description from pitchColumnRow. Both hint methods read their
 * column's slider, so they need the sliders to exist.
 */
#include "sections/StretchSection.h"

#include "services/DecimalText.h"

#include <BinaryData.h>

namespace
{
// The arrows move the factor to a neighbouring multiple of this step, and their hints quote the
// same value.
constexpr float stretchStep = 0.05f;
}

StretchSection::StretchSection (EditContext& editContext)
    : HalfColumnPanel (editContext)
{
    // Captured by value below, so the hint lambdas do not depend on this local.
    const auto stepText = formatTwoDecimals (stretchStep);
    createColumns ({ { BinaryData::title_stretch_svg, BinaryData::title_stretch_svgSize },
                     { BinaryData::stretch_factor_label_svg, BinaryData::stretch_factor_label_svgSize },
                     { { "stretchDownArrow", "LeftButton", true, &parameterInfo (HostParameter::stretch), {},
                         [] (float v) { return stepDownToMultiple (v, stretchStep); }, ArrowRow::Forward::always, true,
                         [stepText] { return "Click to slow the audio down by " + stepText + "x without changing its pitch."; } },
                       { "stretchUpArrow", "RightButton", false, &parameterInfo (HostParameter::stretch), {},
                         [] (float v) { return stepUpToMultiple (v, stretchStep); }, ArrowRow::Forward::always, true,
                         // At normal speed only the sibling edition goes faster.
                         [this, stepText] {
                             // `left` is read when the hint is asked for, not while the columns
                             // are still being described. A factor of 0.95 gets the speed-up text,
                             // 1.0 the sibling text.
                             return left->currentValue() >= 1.0f ? siblingEditionHint()
                                                               : "Click to speed the audio up by " + stepText + "x without changing its pitch.";
                         } } },
                     { "stretchValueButton", "ManualStretchEditButton", DialogRequest::manualStretch, "Click to manually enter a stretch factor.",
                       "stretchSlider" },
                     stretchSliderKnobs ("stretchSlider"),
                     ValueColumn::SliderLook::speed,
                     [this] { updateStretchHint(); } },
                   pitchColumnRow ("stretchPitch", [this] { updatePitchHint(); }));

    // These calls work through the columns, so they must follow createColumns.
    createStretchArrowButtons();
    createPitchArrowButtons();
    createManualEditButtons();
    createStretchSlider();
    createPitchSlider();
    startShowing();
}

void StretchSection::createStretchArrowButtons() { left->createArrows (arrowArt, valueFont); }
void StretchSection::createStretchSlider() { left->createSlider(); }

void StretchSection::updateStretchHint()
{
    // One text serves as both factor and speed: a factor of 0.5 plays at half speed.
    const auto stretch = formatTwoDecimals (left->slider->getValue());
    edit.setHint ("The current stretch is set to " + stretch + "x. The audio plays at " + stretch + "x speed while keeping its pitch.");
}

// Stretching keeps the pitch, so the total pitch change is the pitch alone.
void StretchSection::updatePitchHint()
{
    const auto pitch = formatTwoDecimals (static_cast<float> (right->slider->getValue()));
    edit.setHint ("The current pitch adjustment is set to " + pitch + " semitones. Total pitch change is " + pitch + " semitones.");
}
