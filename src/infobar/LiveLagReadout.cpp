/*
 * Keeps one line of text in step with the playback lag. The timer tick runs updateText, which
 * compares the lag with the last one shown and leaves a finished string for paint to draw. The
 * constructor calls it once too, so a text is there before the first tick.
 */
#include "infobar/LiveLagReadout.h"

#include "editor/EditContext.h"
#include "infobar/LiveLagText.h"

#include <BinaryData.h>

LiveLagReadout::LiveLagReadout (EditContext& editContext)
    : edit (editContext),
      font (juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansLight_ttf,
                                                                 static_cast<size_t> (BinaryData::SofiaSansLight_ttfSize)))
                .withHeight (14.0f))
{
    // The hover hint needs the pointer; nothing inside takes it.
    setInterceptsMouseClicks (true, false);
    updateText();
    startTimerHz (60);
}

LiveLagReadout::~LiveLagReadout()
{
    stopTimer();
}

void LiveLagReadout::timerCallback()
{
    updateText();
}

void LiveLagReadout::updateText()
{
    const auto& state = edit.state();
    const auto hundredths = liveLagHundredths (state.isPlaying.load(), state.secondsBehindLive.load());
    // Lags of 0.251 and 0.254 seconds both give 25, so such a change costs no new string and no
    // repaint. A stopped transport stays at 0 and ends here as well.
    if (hundredths == lastHundredths)
        return;

    lastHundredths = hundredths;
    text = liveLagText (hundredths);
    repaint();
}

void LiveLagReadout::mouseEnter (const juce::MouseEvent&)
{
    edit.setHint ("How far the output is playing behind the live input. Forward catches up.");
}

void LiveLagReadout::mouseExit (const juce::MouseEvent&)
{
    edit.setHint ({});
}

void LiveLagReadout::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xFF878787));
    g.setFont (font.withHeight (11.0f).withExtraKerningFactor (0.06f));
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centredRight, false);
}
