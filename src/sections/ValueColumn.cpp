/*
 * Builds the controls of one value and keeps them in step with its edit parameter. The create
 * methods add the children to the panel after construction. On each poll followAll runs follow per
 * column, which sets the slider, takes the value into lastValue and moves the readout's area, so
 * createSlider must come before the first poll.
 */
#include "sections/ValueColumn.h"

// The art is read from rowToShow before the move empties it, and lastValue reads row, so the
// members' declaration order matters.
ValueColumn::ValueColumn (juce::Component& panelToJoin, EditContext& editContext, Row rowToShow)
    : title (sectionArt::loadDrawable (rowToShow.title.data, rowToShow.title.size)),
      unitLabel (sectionArt::loadDrawable (rowToShow.unitLabel.data, rowToShow.unitLabel.size)),
      panel (panelToJoin),
      edit (editContext),
      row (std::move (rowToShow)),
      lastValue (row.slider.parameter->range.defaultValue)
{
}

ValueColumn::~ValueColumn()
{
    // The look goes before the slider that uses it.
    if (slider != nullptr)
        slider->setLookAndFeel (nullptr);
}

void ValueColumn::createArrows (const SectionArrowArt& art, const juce::Font& valueFont)
{
    std::tie (downArrow, upArrow) = createArrowPair (panel, edit, art, valueFont, row.arrows.first, row.arrows.second);
}

void ValueColumn::createValueButton (const juce::Font& valueFont)
{
    valueFace = makeValueButtonFace (valueButtonWidth, valueButtonHeight);
    valueButton = ::createValueButton (panel, edit, *valueFace, valueFont, row.valueButton);
    panel.addAndMakeVisible (*valueButton);
}

void ValueColumn::createSlider()
{
    if (row.look == SliderLook::speed)
        look = std::make_unique<SpeedSliderCLAF>();
    else
        look = std::make_unique<PitchSliderCLAF>();

    slider = std::make_unique<WrenSlider>();
    slider->setLookAndFeel (look.get());
    sliderHint = bindSectionSlider (*slider, panel, edit, isDragging, lastValue, row.slider, row.updateSliderHint);
    panel.addAndMakeVisible (*slider);
}

bool ValueColumn::follow (const ValueReadout& readout, ValueReadout::Column column)
{
    const float polled = edit.parameterValue (row.slider.parameter->which);

    // The slider rounds to its steps and ignores a value it already stands at.
    const double shown = slider->getValue();
    if (std::isfinite (polled))
        slider->setValue (polled, juce::dontSendNotification);

    if (takePolledValue (lastValue, polled))
        readoutArea.moveTo (readout.areaOf (polled, column), panel);
    // Compared with the slider's own earlier value, so a polled value that rounds to the same step
    // does not count as a move.
    return slider->getValue() != shown;
}

void ValueColumn::followAll (const ValueReadout& readout, std::initializer_list<std::pair<ValueColumn*, ValueReadout::Column>> columns)
{
    bool moved = false;
    // follow stands left of || so that later columns are still polled once one has moved.
    for (const auto& [valueColumn, column] : columns)
        moved = valueColumn->follow (readout, column) || moved;
    if (! moved)
        return;
    // A second pass, so hints are rewritten after all the sliders are set.
    for (const auto& entry : columns)
        if (entry.first->sliderHint != nullptr)
            entry.first->sliderHint->rewriteIfShown();
}
