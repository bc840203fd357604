/*
 * Lays out and paints two value columns side by side and keeps them current from a timer. A
 * derived constructor has to call createColumns first, because the other creation steps
 * dereference left and right. It calls startShowing last, because the layout and the first tick
 * reach into the finished columns. Layout, painting and polling all take the readout areas from
 * column(), so the three agree on where a value sits.
 */
#include "sections/HalfColumnPanel.h"

#include "sections/SectionLayout.h"

#include <BinaryData.h>

HalfColumnPanel::HalfColumnPanel (EditContext& editContext)
    : edit (editContext),
      valueFont (makeSectionValueFont()),
      readout (valueFont)
{
    setOpaque (false);
}

HalfColumnPanel::~HalfColumnPanel()
{
    // Stops the ticks while the columns still exist; the members are destroyed before the Timer
    // base is.
    stopTimer();
}

void HalfColumnPanel::createColumns (ValueColumn::Row leftRow, ValueColumn::Row rightRow)
{
    left = std::make_unique<ValueColumn> (*this, edit, std::move (leftRow));
    right = std::make_unique<ValueColumn> (*this, edit, std::move (rightRow));
}

void HalfColumnPanel::createPitchArrowButtons() { right->createArrows (arrowArt, valueFont); }
void HalfColumnPanel::createPitchSlider() { right->createSlider(); }

void HalfColumnPanel::createManualEditButtons()
{
    left->createValueButton (valueFont);
    right->createValueButton (valueFont);
}

void HalfColumnPanel::startShowing()
{
    setInterceptsMouseClicks (true, true);
    // Called directly because a resize that came before the columns existed placed nothing, and
    // setting the same bounds again would not trigger another.
    resized();
    repaint();
    startTimer (16);
}

// The stem changes only the component IDs; art, dialog and texts are the same for every caller.
// The values are matched to the Row by position, so their order matters.
ValueColumn::Row HalfColumnPanel::pitchColumnRow (const juce::String& idStem, std::function<void()> updateSliderHint)
{
    return { { BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize },
             { BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize },
             pitchArrowRows (idStem + "DownArrow", idStem + "UpArrow"),
             { idStem + "ValueButton", "ManualPitchEditButton", DialogRequest::manualPitch, "Click to manually enter a pitch value in semitones.",
               idStem + "Slider" },
             semitoneSliderKnobs (idStem + "Slider", parameterInfo (HostParameter::pitch)),
             ValueColumn::SliderLook::pitch,
             std::move (updateSliderHint) };
}

// Keeps the fraction: at width 401 the columns start at 0 and 200.5, each 200.5 wide.
ValueReadout::Column HalfColumnPanel::column (int index) const
{
    const float half = static_cast<float> (getWidth()) * 0.5f;
    return { half * static_cast<float> (index), half };
}

void HalfColumnPanel::resized()
{
    // Only the left column is tested. Once createColumns has run, the arrows, sliders and value
    // buttons of both columns must exist before the next resize.
    if (left == nullptr)
        return;

    const int half = getWidth() / 2;
    // The middle of the left column; adding half gives the middle of the right one. Width 401
    // gives 100 and 300.
    const int quarter = getWidth() / 4;
    placeArrowPair (*left->downArrow, *left->upArrow, quarter, arrowArt);
    placeArrowPair (*right->downArrow, *right->upArrow, half + quarter, arrowArt);

    // Cut towards zero, unlike the value buttons, which round.
    const float sliderLeft = (static_cast<float> (half) - ValueColumn::sliderWidth) * 0.5f;
    const int sliderY = static_cast<int> (ValueColumn::sliderY);
    const int sliderWidth = static_cast<int> (ValueColumn::sliderWidth);
    left->slider->setBounds (static_cast<int> (sliderLeft), sliderY, sliderWidth, 40);
    right->slider->setBounds (static_cast<int> (sliderLeft + static_cast<float> (half)), sliderY, sliderWidth, 40);

    placeValueButton (*left->valueButton, column (0), ValueColumn::valueButtonWidth, ValueColumn::valueButtonHeight);
    placeValueButton (*right->valueButton, column (1), ValueColumn::valueButtonWidth, ValueColumn::valueButtonHeight);
}

void HalfColumnPanel::paint (juce::Graphics& g)
{
    // Divided as integers before the cast, so at width 401 the right column's art starts at 200,
    // not 200.5.
    const float half = static_cast<float> (getWidth() / 2);
    drawImageCentredIn (g, left->title.get(), 0.0f, half, 44.0f);
    drawImageCentredIn (g, right->title.get(), half, half, 44.0f);
    drawImageCentredIn (g, left->unitLabel.get(), 0.0f, half, 136.0f);
    drawImageCentredIn (g, right->unitLabel.get(), half, half, 136.0f);
    readout.draw (g, left->shownValue(), column (0));
    readout.draw (g, right->shownValue(), column (1));
}

void HalfColumnPanel::timerCallback()
{
    ValueColumn::followAll (readout, { { left.get(), column (0) }, { right.get(), column (1) } });
}
