#pragma once

#include "sections/ValueColumn.h"

// The frame the Simple and Stretch panels share: two equal columns of one value each (a
// ValueColumn). Art and sliders take the integer half of the width, readouts and value buttons
// the exact half. The panel paints no background; it mirrors its two parameters by polling them
// 60 times a second and changes them only through its controls.
class HalfColumnPanel : public juce::Component,
                        private juce::Timer
{
public:
    ~HalfColumnPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    explicit HalfColumnPanel (EditContext&);

    // Builds both columns, their children stacked arrows first, then value buttons, then
    // sliders (the left column's before the right's), lays them out and starts the poll. The
    // panel's constructor calls it once.
    void createColumns (ValueColumn::Row leftRow, ValueColumn::Row rightRow);

    // The pitch column both panels show, its children's IDs starting with `idStem` ("pitch"
    // gives "pitchDownArrow", "pitchValueButton", "pitchSlider"). Both ask for the same dialog.
    static ValueColumn::Row pitchColumnRow (const juce::String& idStem, std::function<void()> updateSliderHint);

    EditContext& edit;
    juce::Font valueFont;
    SectionArrowArt arrowArt;
    ValueReadout readout;
    std::unique_ptr<ValueColumn> left;
    std::unique_ptr<ValueColumn> right;

private:
    void timerCallback() override;
    ValueReadout::Column column (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfColumnPanel)
};
