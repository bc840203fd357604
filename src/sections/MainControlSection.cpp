/*
 * Builds the strip's five buttons, paints the shapes behind their captions and follows the shared
 * edit state. A click goes to the EditContext and changes none of the strip's own copies of the
 * mode and toggles; the timer picks the result up from the state and repaints. Hovering takes a
 * separate path: the button's callback writes the hint, records the hovered button and repaints at
 * once. Since the strip is the buttons' parent, JUCE paints its fills first and the captions on
 * top.
 */
#include "sections/MainControlSection.h"

#include "editor/EditContext.h"
#include "widgets/ButtonBehaviour.h"

#include <BinaryData.h>

MainControlButton::MainControlButton (const juce::String& caption)
    : juce::Button (caption),
      text (caption),
      font (juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize)).withHeight (14.0f))
{
    setSize (67, 18);
    buttonBehaviour::answerPointerOnly (*this);
}

void MainControlButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::Button::mouseEnter (event);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // An empty std::function throws when called, so a button without a callback is allowed for
    // here.
    if (hoverCallback)
        hoverCallback (true);
}

void MainControlButton::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (hoverCallback)
        hoverCallback (false);
}

// Both state flags are ignored, since the strip draws the hover and selection colours behind the
// caption.
void MainControlButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (juce::Colours::white);
    // Works on a copy, so the member font keeps its height of 14 while the caption is drawn at 12.
    g.setFont (font.withHeight (12.0f).withExtraKerningFactor (0.1f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

MainControlSection::MainControlSection (EditContext& editContext)
    : edit (editContext)
{
    // Returns a click handler that holds its mode number by value, as it runs long after this
    // constructor has returned.
    const auto mode = [] (int playbackMode) {
        return [playbackMode] (MainControlSection& strip) { strip.edit.changePlaybackMode (playbackMode); };
    };
    // Only the pointer is captured, so the text must outlive the button; the string literals
    // passed below do.
    const auto fixedHint = [] (const char* hint) {
        return [hint] (MainControlSection& strip) { strip.edit.setHint (hint); };
    };

    addButton (simpleModeButton, "SIMPLE", "simpleModeButton", mode (PlaybackMode::simple), fixedHint ("Simple mode"));
    addButton (chopModeButton, "CHOP", "chopModeButton", mode (PlaybackMode::chop), fixedHint ("Chop mode"));
    addButton (stretchModeButton, "STRETCH", "stretchModeButton", mode (PlaybackMode::stretch), fixedHint ("Stretch mode"));
    // The toggles write their hint again after a click, so it offers the opposite action at once.
    addButton (gainStageButton, "GAIN STAGE", "gainStageButton",
               [] (MainControlSection& strip) { strip.edit.toggleGainStage(); strip.updateGainStageHint(); },
               [] (MainControlSection& strip) { strip.updateGainStageHint(); });
    addButton (limiterButton, "LIMITER", "limiterButton",
               [] (MainControlSection& strip) { strip.edit.toggleHardLimiter(); strip.updateLimiterHint(); },
               [] (MainControlSection& strip) { strip.updateLimiterHint(); });

    startTimer (16);
}

MainControlSection::~MainControlSection()
{
    stopTimer();
}

// Both handlers receive the strip as an argument when they run instead of capturing it. The
// wrappers made here hold a SafePointer, so a callback that comes after the strip is gone does
// nothing.
void MainControlSection::addButton (std::unique_ptr<MainControlButton>& button,
                                    const juce::String& caption,
                                    const juce::String& componentId,
                                    std::function<void (MainControlSection&)> click,
                                    std::function<void (MainControlSection&)> writeHint)
{
    button = std::make_unique<MainControlButton> (caption);
    button->setComponentID (componentId);

    const SafePointer<MainControlSection> safeStrip (this);
    button->onClick = [safeStrip, click] {
        if (safeStrip != nullptr)
            click (*safeStrip);
    };
    button->hoverCallback = [safeStrip, writeHint, target = button.get()] (bool entered) {
        if (safeStrip == nullptr)
            return;
        if (entered)
            writeHint (*safeStrip);
        else
            safeStrip->edit.setHint ({});
        // Moving straight from one button to another works because JUCE reports the exit before
        // the enter: the first clears the hint and this pointer, the second sets them again.
        safeStrip->hoveredButton = entered ? target : nullptr;
        // Needed here because the poll does not compare the hovered button and would not repaint
        // for it.
        safeStrip->repaint();
    };
    addAndMakeVisible (*button);
}

// Reads the live state rather than gainStageOn, which lags until the next tick. The flag means
// disabled, so true gives "Click to turn on the 1.5 dB gain stage".
void MainControlSection::updateGainStageHint()
{
    const bool off = edit.state().disableGainReduction.load();
    edit.setHint (juce::String ("Click to turn ") + (off ? "on" : "off") + " the " + juce::String (1.5, 1) + " dB gain stage (headroom before processing).");
}

void MainControlSection::updateLimiterHint()
{
    const bool off = edit.state().disableLimiter.load();
    edit.setHint (juce::String ("Click to turn ") + (off ? "on" : "off") + " the hard limiter (clip prevention).");
}

void MainControlSection::resized()
{
    // Centres the 18 pixel row; a height of 30 gives y 6. paint computes the same y for the bar
    // behind the mode buttons, so the two must change together.
    const int y = (getHeight() - 18) / 2;
    simpleModeButton->setBounds (12, y, 67, 18);
    chopModeButton->setBounds (79, y, 67, 18);
    stretchModeButton->setBounds (146, y, 67, 18);
    limiterButton->setBounds (getWidth() - 92, y, 80, 18);
    // Measured from the limiter, which must therefore be placed first. At width 800 the limiter
    // spans 708 to 788 and this button 622 to 702, leaving a gap of 6.
    gainStageButton->setBounds (limiterButton->getX() - 86, y, 80, 18);
}

// Any value other than stretch or chop falls through to the simple button, including the initial
// -1 before the first tick, so the result is never null once the constructor has run.
MainControlButton* MainControlSection::currentModeButton() const
{
    if (lastPlaybackMode == PlaybackMode::stretch)
        return stretchModeButton.get();
    if (lastPlaybackMode == PlaybackMode::chop)
        return chopModeButton.get();
    return simpleModeButton.get();
}

void MainControlSection::paint (juce::Graphics& g)
{
    constexpr float corner = 3.0f;
    const auto fill = [&g] (juce::Colour colour, juce::Rectangle<int> area) {
        g.setColour (colour);
        g.fillRoundedRectangle (area.toFloat(), corner);
    };

    const int y = (getHeight() - 18) / 2;
    // One bar behind all three mode buttons: 3 times 67 is 201, starting at the same x of 12 as
    // the first button.
    fill (idleColour, { 12, y, 201, 18 });

    auto* current = currentModeButton();
    fill (selectedColour, current->getBounds());
    // The current mode keeps its selected colour under the mouse. The two toggles are left out as
    // well, because toggleColour handles their hover below.
    const bool hoveringOtherMode = hoveredButton != nullptr && hoveredButton != current
                                   && (hoveredButton == simpleModeButton.get() || hoveredButton == chopModeButton.get() || hoveredButton == stretchModeButton.get());
    if (hoveringOtherMode)
        fill (hoverColour, hoveredButton->getBounds());

    const auto toggleColour = [this] (bool on, const MainControlButton* button) {
        // Being on wins over being hovered, so the hover colour shows only on a toggle that is
        // off.
        return on ? selectedColour : (hoveredButton == button ? hoverColour : idleColour);
    };
    fill (toggleColour (gainStageOn, gainStageButton.get()), gainStageButton->getBounds());
    fill (toggleColour (limiterOn, limiterButton.get()), limiterButton->getBounds());
}

void MainControlSection::timerCallback()
{
    const auto& state = edit.state();
    // Each value is loaded once into a local, so what is compared is also what is stored, even if
    // the state changes in between. The two disable flags are inverted to match the fields.
    const int mode = state.playbackMode.load();
    const bool gainStage = ! state.disableGainReduction.load();
    const bool limiter = ! state.disableLimiter.load();
    // Skips the repaint while nothing has changed. The starting mode of -1 matches none of the
    // modes, so the first tick that finds a real one gets past this test.
    if (mode == lastPlaybackMode && gainStage == gainStageOn && limiter == limiterOn)
        return;

    lastPlaybackMode = mode;
    gainStageOn = gainStage;
    limiterOn = limiter;
    repaint();
}
