#pragma once

#include "sections/HalfColumnPanel.h"

// The panel of Stretch mode, the twin of the Simple-mode panel: the time-stretch factor on the
// left (0.5 to 1.0, where 1.0 is normal speed) and the same pitch as Simple mode on the right.
// It never reads the speed.
class StretchSection : public HalfColumnPanel
{
public:
    explicit StretchSection (EditContext&);

private:
    void createStretchArrowButtons();
    void createStretchSlider();

    void updateStretchHint();
    void updatePitchHint();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StretchSection)
};
