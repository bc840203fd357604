/*
 * Keeps the look-and-feel's wait animation moving: a 50 Hz timer, started on construction,
 * requests each new frame.
 */
#include "widgets/ButtonSpinner.h"

SvgButtonSpinner::SvgButtonSpinner()
{
    startTimerHz (50);
}

SvgButtonSpinner::~SvgButtonSpinner() = default;

void SvgButtonSpinner::paint (juce::Graphics& g)
{
    getLookAndFeel().drawSpinningWaitAnimation (g, colour, 0, 0, getWidth(), getHeight());
}

void SvgButtonSpinner::timerCallback()
{
    repaint();
}
