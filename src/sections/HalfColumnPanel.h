#pragma once

#include "sections/ValueColumn.h"

// The frame the Simple and Stretch panels share: two equal columns of one value each (a
// ValueColumn). Art and sliders take the integer half of the width, readouts and value buttons
// the exact half. The panel paints no background; it mirrors its two parameters by polling them
// 60 times a second and changes them only through its controls.
//
// A panel's constructor sets up its columns, builds their children through its named steps in
// the order they should stack (arrows, value buttons, sliders; the left column's first), and
// then lets the frame lay them out and start the poll.
class HalfColumnPanel : public juce::Component,
                        private juce::Timer
{
public:
    ~HalfColumnPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    explicit HalfColumnPanel (EditContext&);

    // Sets up both columns, still without children.
    void createColumns (ValueColumn::Row leftRow, ValueColumn::Row rightRow);

    // The steps both panels share: the pitch column's arrows and slider (the right column),
    // and the two value buttons, the left column's first.
    void createPitchArrowButtons();
    void createManualEditButtons();
    void createPitchSlider();

    // Lays the children out and starts the poll; the panel's constructor calls it last.
    void startShowing();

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
