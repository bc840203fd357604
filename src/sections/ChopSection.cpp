/*
 * Builds the panel for the chop settings: a half-oval window selector with a small smoothing disc
 * near its corner, and two slider columns for speed and pitch. Presses and clicks go to the
 * EditContext, and 16 ms timers poll the shared state and repaint what changed, so edits made
 * elsewhere show up the same way. Both columns are ValueColumn objects, told apart by the rows the
 * helpers here build. The constructor must have created the children before resized, paint or a
 * timer tick runs, since these use them unchecked.
 */
#include "sections/ChopSection.h"

#include "model/ChopOptions.h"
#include "sections/SectionButtons.h"
#include "sections/SectionLayout.h"
#include "sections/SectionSlider.h"
#include "sections/SelectableColours.h"
#include "services/DecimalText.h"
#include "widgets/ButtonBehaviour.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// The chop arrows of `value` ("Speed" or "Pitch") step its slider's value by exactly one, without
// rounding to whole semitones, act during a spin-down too, and jump to live only when clicked
// outside Chop mode.
std::pair<ArrowRow, ArrowRow> chopArrowRows (const juce::String& value, const HostParameterInfo& parameter)
{
    const auto sliderId = "chop" + value + "Slider";
    // Builds a function that owns its finished text, so it stays valid after `value` is gone. For
    // "Speed" and "reduce" it returns "Click to reduce the chop speed by one whole semitone."
    const auto hint = [name = value.toLowerCase()] (const char* direction) {
        return [text = juce::String ("Click to ") + direction + " the chop " + name + " by one whole semitone."] { return text; };
    };
    return { { "chop" + value + "DownArrow", "Chop" + value + "LeftButton", true, &parameter, sliderId, [] (float v) { return v - 1.0f; },
               ArrowRow::Forward::unlessChopMode, false, hint ("reduce") },
             { "chop" + value + "UpArrow", "Chop" + value + "RightButton", false, &parameter, sliderId, [] (float v) { return v + 1.0f; },
               ArrowRow::Forward::unlessChopMode, false, hint ("increase") } };
}

// A chop column of `value` ("Speed" or "Pitch"): its IDs and texts name the chop value and it
// asks for the chop dialog; its slider is the Simple panel's.
ValueColumn::Row chopColumnRow (const juce::String& value, const HostParameterInfo& parameter, DialogRequest dialog, EmbeddedArt title,
                                EmbeddedArt unitLabel, ValueColumn::SliderLook look, std::function<void()> updateSliderHint)
{
    // Must be the same text chopArrowRows builds, so that the arrows, the value button and the
    // slider of a column all name one slider.
    const auto sliderId = "chop" + value + "Slider";
    return { title,
             unitLabel,
             chopArrowRows (value, parameter),
             { "chop" + value + "ValueButton", "ManualChop" + value + "EditButton", dialog,
               "Click to manually enter a chop " + value.toLowerCase() + " value in semitones.", sliderId },
             semitoneSliderKnobs (sliderId, parameter),
             look,
             std::move (updateSliderHint) };
}
} // namespace

//==============================================================================
ChopWindowOvalSelector::ChopWindowOvalSelector (EditContext& editContext)
    : edit (editContext),
      labelFont (sectionArt::sofiaSansLight (12.0f))
{
    setInterceptsMouseClicks (true, false);
    startTimer (16);
}

ChopWindowOvalSelector::~ChopWindowOvalSelector()
{
    stopTimer();
}

void ChopWindowOvalSelector::resized()
{
    // The wedges divide the upper half of an ellipse centred at (h, centreY). JUCE measures pie
    // angles clockwise from the top, so five wedges of 36 degrees run from -90 on the left to 90
    // on the right.
    const float h = static_cast<float> (getWidth()) * 0.5f;
    const juce::Rectangle<float> ellipse (0.0f, 0.0f, 2.0f * h, 2.0f * centreY);
    constexpr float wedge = juce::MathConstants<float>::pi / 5.0f;
    constexpr float firstAngle = -juce::MathConstants<float>::halfPi;
    constexpr float labelReach = 0.62f;

    for (size_t i = 0; i < segmentPaths.size(); ++i)
    {
        const float from = firstAngle + wedge * static_cast<float> (i);
        segmentPaths[i].clear();
        segmentPaths[i].addPieSegment (ellipse, from, from + wedge, 0.0f);

        // Labels sit on the wedge's middle angle, 62 percent of the way out. For the first wedge
        // that angle is -72 degrees, so at a width of 201 its label centre lies about 59 px left
        // of the middle, at x 41.
        const float middle = from + wedge * 0.5f;
        labelPositions[i] = { h + labelReach * h * std::sin (middle), centreY - labelReach * centreY * std::cos (middle) };
        // The names are filled in here and not in the constructor, so painting and hints have them
        // only once the selector has been laid out.
        segmentLabels[i] = chopLengthOption (chopWindowSegmentIds[i]).name;
    }
}

// Returns the wedge index from 0 at the left to 4 at the right, or -1 for a point below the centre
// line or outside the ellipse.
int ChopWindowOvalSelector::segmentAt (float x, float y) const
{
    const float dy = y - centreY;
    if (dy > 0.0f)
        return -1;
    const float h = static_cast<float> (getWidth()) * 0.5f;
    const float dx = x - h;
    if ((dx / h) * (dx / h) + (dy / centreY) * (dy / centreY) > 1.0f)
        return -1;
    // The arguments are swapped and dy negated to measure clockwise from the top, as the pie
    // angles are. A point straight above the centre has angle 0, and 90 / 36 = 2.5 floors to wedge
    // 2, the middle one.
    const float angle = std::atan2 (dx, -dy);
    const float segment = std::floor ((angle + juce::MathConstants<float>::halfPi) / (juce::MathConstants<float>::pi / 5.0f));
    // The right end of the base line has angle 90 and works out at 180 / 36 = 5, one past the last
    // wedge, so the limit brings it back to 4.
    return juce::jlimit (0, 4, static_cast<int> (segment));
}

// Relies on chopWindowSegmentIds being consecutive and ascending, because the index is the
// distance from the first ID. A chop length outside that range gives -1, and no wedge is drawn as
// selected.
int ChopWindowOvalSelector::currentSegment() const
{
    const int id = edit.state().chopLengthId.load();
    const auto first = chopWindowSegmentIds.front();
    const auto last = chopWindowSegmentIds.back();
    return id >= first && id <= last ? id - first : -1;
}

void ChopWindowOvalSelector::mouseMove (const juce::MouseEvent& event)
{
    const int segment = segmentAt (event.position.x, event.position.y);
    // hoveredSegment has to be updated before updateHint below, which looks up its label by that
    // index.
    if (segment != hoveredSegment)
    {
        hoveredSegment = segment;
        repaint();
    }
    // The hand cursor shows only where a press would change something, so the wedge already
    // selected keeps the normal one.
    setMouseCursor (segment >= 0 && segment != currentSegment() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (segment >= 0)
        updateHint();
    else
        edit.setHint ({});
}

void ChopWindowOvalSelector::mouseExit (const juce::MouseEvent&)
{
    // Resetting the hover also stops the timer from writing the hint again after it is cleared
    // below.
    if (hoveredSegment != -1)
    {
        hoveredSegment = -1;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
    edit.setHint ({});
}

// The choice is made on the press; dragging and releasing do nothing.
void ChopWindowOvalSelector::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    const int segment = segmentAt (event.position.x, event.position.y);
    if (segment < 0)
        return;

    const int id = chopLengthOption (chopWindowSegmentIds[static_cast<size_t> (segment)]).id;
    // Pressing the wedge that is already selected makes no edit.
    if (id == edit.state().chopLengthId.load())
        return;
    edit.changeChopLength (id);
}

// Call only while hoveredSegment is 0 or more, as it indexes the labels without a check; both
// callers test this first. The host's tempo is used while hasHostBpm is set, which
// TransportSnapshot does only for a finite tempo above zero, and the original tempo otherwise.
void ChopWindowOvalSelector::updateHint()
{
    const auto& state = edit.state();
    const bool fromHost = state.hasHostBpm.load();
    const double tempo = fromHost ? state.hostBpm.load() : static_cast<double> (state.originalTempo.load());
    edit.setHint ("Set Chop window to " + segmentLabels[static_cast<size_t> (hoveredSegment)] + ". Derived from "
                  + (fromHost ? "DAW tempo" : "original set tempo") + " " + formatTwoDecimals (tempo) + " BPM.");
}

// The hint follows the tempo and its source while the mouse rests on a wedge.
void ChopWindowOvalSelector::timerCallback()
{
    const int id = edit.state().chopLengthId.load();
    // mouseDown only requests the change. The new selection is painted from here, whether it came
    // from a press or from elsewhere.
    if (id != lastChopLengthId)
    {
        lastChopLengthId = id;
        repaint();
    }
    if (hoveredSegment >= 0)
        updateHint();
}

void ChopWindowOvalSelector::paint (juce::Graphics& g)
{
    const int current = currentSegment();
    for (int i = 0; i < static_cast<int> (segmentPaths.size()); ++i)
    {
        // Selection wins over hover, so the selected wedge does not change colour under the mouse.
        g.setColour (i == current ? SelectableColours::selected : (i == hoveredSegment ? SelectableColours::hovered : SelectableColours::idle));
        g.fillPath (segmentPaths[static_cast<size_t> (i)]);
    }

    // Outlines go on after all the fills, because a neighbour's fill would otherwise cover half of
    // a shared edge.
    g.setColour (juce::Colour (0xFF042E0F));
    for (const auto& path : segmentPaths)
        g.strokePath (path, juce::PathStrokeType (1.0f));

    g.setFont (labelFont);
    g.setColour (juce::Colour (0xFFEDEDED));
    for (size_t i = 0; i < segmentLabels.size(); ++i)
    {
        // The box is the text width rounded up plus 8 px, centred on the label position, so the
        // text has room on both sides. It may reach past the wedge, since the drawing is not
        // clipped to it.
        const float width = std::ceil (labelFont.getStringWidthFloat (segmentLabels[i])) + 8.0f;
        const auto [x, y] = labelPositions[i];
        g.drawText (segmentLabels[i], juce::Rectangle<float> (x - width / 2.0f, y - 8.0f, width, 16.0f), juce::Justification::centred, false);
    }

    // Painted last so that the disc covers the point where the wedge tips meet.
    const juce::Rectangle<float> pivot (static_cast<float> (getWidth()) * 0.5f - 6.0f, centreY - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour (0xFFEDEDED));
    g.fillEllipse (pivot);
    g.setColour (juce::Colour (0xFF1A1A1A));
    g.drawEllipse (pivot, 1.5f);
}

//==============================================================================
ChopSmoothCircleButton::ChopSmoothCircleButton()
    : juce::Button ("ChopSmoothCircleButton")
{
    buttonBehaviour::answerPointerOnly (*this);
}

// Takes the pointer within 12 px of the centre, twice the radius of the painted disc, which makes
// the small target easier to hit. The corners of the 24 px square stay free for the selector
// behind it.
bool ChopSmoothCircleButton::hitTest (int x, int y)
{
    const juce::Point<float> centre (static_cast<float> (getWidth()) * 0.5f, static_cast<float> (getHeight()) * 0.5f);
    return centre.getDistanceFrom ({ static_cast<float> (x), static_cast<float> (y) }) <= 12.0f;
}

void ChopSmoothCircleButton::mouseEnter (const juce::MouseEvent& event)
{
    // The base class runs first to keep the button's own hover state, which paintButton receives
    // as `highlighted`.
    juce::Button::mouseEnter (event);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    if (mouseEnterCallback)
        mouseEnterCallback();
}

void ChopSmoothCircleButton::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (mouseExitCallback)
        mouseExitCallback();
}

void ChopSmoothCircleButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    juce::Button::mouseDown (event);
}

// The framework button also marks itself down when it takes the focus or sees a drag with any
// button held, and its release then counts as a click; a right press must never step the
// smoothing, so right-button drags and releases do not reach it either.
void ChopSmoothCircleButton::mouseDrag (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        juce::Button::mouseDrag (event);
}

void ChopSmoothCircleButton::mouseUp (const juce::MouseEvent& event)
{
    // On a release JUCE still reports the button that was let go among the modifiers, so this test
    // recognises a right-button release.
    if (! event.mods.isRightButtonDown())
        juce::Button::mouseUp (event);
}

void ChopSmoothCircleButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const juce::Rectangle<float> disc (static_cast<float> (getWidth()) * 0.5f - 6.0f, static_cast<float> (getHeight()) * 0.5f - 6.0f, 12.0f, 12.0f);
    if (highlighted)
    {
        g.setColour (SelectableColours::idle);
        g.fillEllipse (disc);
    }
    if (fillFraction > 0.0f)
    {
        // The lit share is widened to whole pixels.
        juce::Graphics::ScopedSaveState saved (g);
        // At a size of 24 x 24 the disc spans x 6 to 18. A fraction of 0.5 clips at 6 + 12 * 0.5 =
        // 12 and lights the left half; 1.0 lights the whole disc.
        const auto left = static_cast<int> (std::floor (disc.getX()));
        const auto top = static_cast<int> (std::floor (disc.getY()));
        const auto right = static_cast<int> (std::ceil (disc.getX() + disc.getWidth() * fillFraction));
        const auto bottom = static_cast<int> (std::ceil (disc.getBottom()));
        g.reduceClipRegion (left, top, right - left, bottom - top);
        g.setColour (SelectableColours::selected);
        g.fillEllipse (disc);
    }
    // The saved state has been restored by now, so the outline goes round the full disc however
    // little of it is lit.
    g.setColour (SelectableColours::selected);
    g.drawEllipse (disc, 1.5f);
}

//==============================================================================
ChopSection::ChopSection (EditContext& editContext)
    : edit (editContext),
      valueFont (makeSectionValueFont()),
      readout (valueFont),
      windowTitle (sectionArt::loadDrawable (BinaryData::title_window_svg, BinaryData::title_window_svgSize))
{
    setOpaque (false);

    chopWindowSelector = std::make_unique<ChopWindowOvalSelector> (edit);
    chopWindowSelector->setComponentID ("chopWindowSelector");
    addAndMakeVisible (*chopWindowSelector);

    // The hint callbacks may capture `this` plainly because the section owns the columns. They
    // read the slider, so they can run only after createSlider.
    speed = std::make_unique<ValueColumn> (*this, edit,
                                           chopColumnRow ("Speed", parameterInfo (HostParameter::speed), DialogRequest::manualChopSpeed,
                                                          { BinaryData::title_speed_svg, BinaryData::title_speed_svgSize },
                                                          { BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize },
                                                          ValueColumn::SliderLook::speed, [this] { updateSpeedHint(); }));
    pitch = std::make_unique<ValueColumn> (*this, edit,
                                           chopColumnRow ("Pitch", parameterInfo (HostParameter::pitch), DialogRequest::manualChopPitch,
                                                          { BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize },
                                                          { BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize },
                                                          ValueColumn::SliderLook::pitch, [this] { updatePitchHint(); }));

    createSpeedSlider();
    createPitchSlider();
    createSpeedArrowButtons();
    createPitchArrowButtons();
    createManualEditButtons();
    createSmoothButton();

    setInterceptsMouseClicks (true, true);
    // Runs after the create calls above, since it positions the sliders, arrows, value buttons and
    // smoothing button without null checks.
    resized();
    repaint();
    startTimer (16);
}

ChopSection::~ChopSection()
{
    stopTimer();
}

void ChopSection::createSpeedSlider() { speed->createSlider(); }
void ChopSection::createPitchSlider() { pitch->createSlider(); }
void ChopSection::createSpeedArrowButtons() { speed->createArrows (arrowArt, valueFont); }
void ChopSection::createPitchArrowButtons() { pitch->createArrows (arrowArt, valueFont); }

void ChopSection::createManualEditButtons()
{
    speed->createValueButton (valueFont);
    pitch->createValueButton (valueFont);
}

// Each click moves on to the next smoothing preset and wraps from the last to the first. The
// button keeps no preset itself; the current one is found from the milliseconds in the shared
// state.
void ChopSection::createSmoothButton()
{
    chopSmoothButton = std::make_unique<ChopSmoothCircleButton>();
    chopSmoothButton->setSize (24, 24);
    chopSmoothButton->setComponentID ("chopSmoothButton");

    // The callbacks hold a safe pointer and do nothing once the section is gone.
    const SafePointer<ChopSection> safeSection (this);
    chopSmoothButton->onClick = [safeSection] {
        if (safeSection == nullptr)
            return;
        auto& sectionEdit = safeSection->edit;
        // A value between presets counts as the nearest one before the step. The result is used as
        // an index below, so a preset's id must equal its place in chopSmoothOptions.
        const int next = (findNearestChopSmoothOption (sectionEdit.state().chopSmoothMs.load()).id + 1) % static_cast<int> (chopSmoothOptions.size());
        sectionEdit.changeChopSmoothing (chopSmoothOptions[static_cast<size_t> (next)].ms);
        // The disc and the hint under the mouse show the new preset without waiting for a tick.
        safeSection->timerCallback();
        safeSection->updateSmoothButtonHint();
    };
    chopSmoothButton->mouseEnterCallback = [safeSection] {
        if (safeSection != nullptr)
            safeSection->updateSmoothButtonHint();
    };
    chopSmoothButton->mouseExitCallback = [safeSection] {
        if (safeSection != nullptr)
            safeSection->edit.setHint ({});
    };
    addAndMakeVisible (*chopSmoothButton);
}

// The factor is 2 to the power of semitones / 12: 12 semitones give 2, -12 give 0.5 and 0 gives 1.
// The semitones come from the slider, the factor from the column's current value.
void ChopSection::updateSpeedHint()
{
    edit.setHint ("The chop speed is set to " + formatTwoDecimals (speed->slider->getValue()) + " semitones. "
                  + "Resulting chop playback speed is " + formatTwoDecimals (std::pow (2.0f, speed->currentValue() / 12.0f)) + "x.");
}

void ChopSection::updatePitchHint()
{
    edit.setHint ("The chop pitch shift is set to " + formatTwoDecimals (static_cast<float> (pitch->slider->getValue())) + " semitones.");
}

// Names the nearest preset and its rounded milliseconds, not the raw value in the state. Only the
// preset with id 0 gets the "hard retrigger" note.
void ChopSection::updateSmoothButtonHint()
{
    const auto& option = findNearestChopSmoothOption (edit.state().chopSmoothMs.load());
    edit.setHint (juce::String ("Window smoothing: ") + option.name + " (" + juce::String (juce::roundToInt (option.ms)) + " ms"
                  + (option.id == 0 ? ", hard retrigger" : "") + "). Click to change.");
}

// Columns 0, 1 and 2 are the window selector, speed and pitch. The thirds are not rounded: at a
// width of 742 each is 247.33 wide and column 2 starts at 494.67.
ValueReadout::Column ChopSection::column (int index) const
{
    const float third = static_cast<float> (getWidth()) / 3.0f;
    return { third * static_cast<float> (index), third };
}

void ChopSection::resized()
{
    const int width = getWidth();
    const int third = width / 3;
    // At a width of 742 the integer third is 247, so the selector starts at (247 - 201) / 2 = 23
    // and ends at 224.
    chopWindowSelector->setBounds ((third - 201) / 2, 96, 201, 80);
    placeArrowPair (*speed->downArrow, *speed->upArrow, width / 2, arrowArt);
    // The pitch column's middle is five sixths across. Multiplying before dividing loses less to
    // integer division: 742 gives 3710 / 6 = 618.
    placeArrowPair (*pitch->downArrow, *pitch->upArrow, 5 * width / 6, arrowArt);

    // Sliders and value buttons are centred in the exact thirds (rounding ties to even).
    for (const auto& [valueColumn, c] : { std::pair { speed.get(), column (1) }, std::pair { pitch.get(), column (2) } })
    {
        valueColumn->slider->setBounds (juce::roundToInt (c.left + (c.width - ValueColumn::sliderWidth) / 2.0f), juce::roundToInt (ValueColumn::sliderY),
                                        juce::roundToInt (ValueColumn::sliderWidth), 40);
        placeValueButton (*valueColumn->valueButton, c, ValueColumn::valueButtonWidth, ValueColumn::valueButtonHeight);
    }

    // Its centre lies 15 px in from the selector's top right corner.
    const auto selector = chopWindowSelector->getBounds();
    // Subtracting 12, half the button's size, puts its centre on the inset point. It reads the
    // selector's bounds, so the selector has to be placed first. With the selector ending at 224
    // and an inset of 15, the button spans x 197 to 221.
    chopSmoothButton->setBounds (selector.getRight() - smoothButtonInset - 12, selector.getY() + smoothButtonInset - 12, 24, 24);
}

void ChopSection::paint (juce::Graphics& g)
{
    // The art takes the integer third, the readouts the exact one.
    const float third = static_cast<float> (getWidth() / 3);
    drawImageCentredIn (g, windowTitle.get(), 0.0f, third, 44.0f);
    drawImageCentredIn (g, speed->title.get(), third, third, 44.0f);
    // With an integer third of 247 the pitch art starts its column at 494, while the readout's
    // column starts at 494.67.
    drawImageCentredIn (g, pitch->title.get(), 2.0f * third, third, 44.0f);
    drawImageCentredIn (g, speed->unitLabel.get(), third, third, 136.0f);
    drawImageCentredIn (g, pitch->unitLabel.get(), 2.0f * third, third, 136.0f);
    readout.draw (g, speed->shownValue(), column (1));
    readout.draw (g, pitch->shownValue(), column (2));
}

// Also called directly by the smoothing button's click, so it must stay correct outside the
// timer's rhythm.
void ChopSection::timerCallback()
{
    ValueColumn::followAll (readout, { { speed.get(), column (1) }, { pitch.get(), column (2) } });

    const float smoothMs = edit.state().chopSmoothMs.load();
    // Leaves early while the smoothing is unchanged, so polling for anything else belongs above
    // this line.
    if (! takePolledValue (lastSmoothMs, smoothMs))
        return;
    // Ids 0, 1 and 2 give an empty, a half and a full disc. The divisor is the highest id this
    // scale allows for, so another preset would need a new one.
    const float fill = static_cast<float> (findNearestChopSmoothOption (smoothMs).id) / 2.0f;
    if (fill != chopSmoothButton->fillFraction)
    {
        chopSmoothButton->fillFraction = juce::jlimit (0.0f, 1.0f, fill);
        chopSmoothButton->repaint();
    }
}
