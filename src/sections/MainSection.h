#pragma once

#include "sections/HalfColumnPanel.h"

// The panel of Simple mode: speed on the left, pitch on the right, each with a title, a large
// readout between a down and an up arrow, a unit label and a slider. An invisible value button
// over each readout asks for the value's dialog.
class MainSection : public HalfColumnPanel
{
public:
    explicit MainSection (EditContext&);

private:
    void createSpeedArrowButtons();
    void createSpeedSlider();

    void updateSpeedHint();
    void updatePitchHint();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainSection)
};
