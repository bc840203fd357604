/*
 * Draws the plug-in's top bar and runs its buttons. A 60 Hz timer compares the state behind `edit`
 * with the copies kept here and repaints what changed, while clicks go the other way and send
 * edits to `edit`. The choices behind most clicks are made by topBarRules. Horizontal positions
 * come from layout(), which resized(), paint() and the repaint areas share, so that buttons, drawn
 * text and repainted regions stay together. Button callbacks reach the section through a pointer
 * that turns null when it is destroyed.
 */
#include "sections/TopSection.h"

#include "editor/EditContext.h"
#include "sections/SectionArt.h"
#include "sections/TopBarRules.h"
#include "services/DecimalText.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// Also the height of the repaint areas, so a changed readout redraws its caption along with it.
constexpr int barHeight = 39;
constexpr float middleButtonWidth = 46.0f;
// Five slots of 46 make a strip 230 wide; the loop in resized() must fill the same number of
// slots.
constexpr float middleRowWidth = 5 * middleButtonWidth;
const juce::Colour middleRowStrip { 0xFF115780 };
const juce::Colour readoutWhite { 0xFFFFFFFF };

// A key readout names a note only; the suffix says that it stands for the major or the minor key.
const char* const keySuffix = "maj/min";
// Where the top of the key text's bounding box goes, not its baseline.
constexpr float readoutTop = 3.5f;
constexpr float readoutTextHeight = 20.0f;
constexpr float suffixHeight = 8.0f;
constexpr float smallTextKerning = 0.06f;
constexpr float captionHeight = 10.0f;
constexpr int captionTop = 25;

// Relies on the size constant of a resource being its name with "Size" appended. Undefined again
// after the constructor, its last user.
#define LOWTIDE_ART(name) sectionArt::loadDrawable (BinaryData::name, BinaryData::name##Size)

float drawableHeight (const juce::Drawable& d)
{
    // The art's own transform is applied first, so this is the height as drawn and not that of the
    // untransformed shapes.
    return d.getDrawableBounds().transformedBy (d.getTransform()).getHeight();
}

// A key readout's two runs of glyphs, laid out at the origin: the key in the big light face and
// the suffix in the small one. Painting and the repaint areas measure through the same layout.
struct KeyReadoutGlyphs
{
    KeyReadoutGlyphs (const juce::Font& lightFont, const juce::String& keyText)
        : small (lightFont.withHeight (suffixHeight).withExtraKerningFactor (smallTextKerning))
    {
        text.addLineOfText (lightFont.withHeight (readoutTextHeight), keyText, 0.0f, 0.0f);
        suffix.addLineOfText (small, keySuffix, 0.0f, 0.0f);
        // A count of -1 takes in the whole line, and `true` lets white space count towards the
        // box.
        textBox = text.getBoundingBox (0, -1, true);
        suffixBox = suffix.getBoundingBox (0, -1, true);
    }

    // The 2 is the gap that drawKeyReadout() leaves between key and suffix; the two must change
    // together.
    float width() const { return textBox.getWidth() + suffixBox.getWidth() + 2.0f; }

    juce::Font small;
    juce::GlyphArrangement text, suffix;
    juce::Rectangle<float> textBox, suffixBox;
};

// The hint of a control whose text never changes.
std::function<juce::String (TopSection&)> fixedHint (const char* text)
{
    // The lambda keeps the pointer, not a copy of the characters, so `text` must live as long as
    // the control. String literals do.
    return [text] (TopSection&) { return juce::String (text); };
}

juce::String keyFixerText (float drift)
{
    return "Click to perfect the key of the audio. Current drift is " + formatTwoDecimals (drift) + "st";
}

juce::String tempoFixerText (float drift)
{
    return "Click to round the tempo of the audio to the next whole number. Current drift is " + formatTwoDecimals (drift) + "bpm";
}
} // namespace

// The hover copies are made from icons loaded in this same list. Members are initialised in the
// order the class declares them, not the order written here, so an icon must be declared before
// its hover copy.
TopSection::TopSection (EditContext& editContext)
    : edit (editContext),
      regularFont (sectionArt::sofiaSansRegular (14.0f)),
      lightFont (sectionArt::sofiaSansLight (14.0f)),
      titleDivider (LOWTIDE_ART (plugin_title_divider_svg)),
      productLineArt (LOWTIDE_ART (plugin_title_product_line_svg)),
      productNameArt (LOWTIDE_ART (plugin_title_product_name_svg)),
      productNameShadowArt (LOWTIDE_ART (plugin_title_product_name_bg_svg)),
      arrowLeftIcon (LOWTIDE_ART (small_black_arrow_left_svg)),
      arrowRightIcon (LOWTIDE_ART (small_black_arrow_right_svg)),
      arrowLeftHoverIcon (sectionArt::makeHoverCopy (*arrowLeftIcon)),
      arrowRightHoverIcon (sectionArt::makeHoverCopy (*arrowRightIcon)),
      refreshIcon (LOWTIDE_ART (small_white_refresh_icon_svg)),
      refreshHoverIcon (sectionArt::makeHoverCopy (*refreshIcon)),
      targetIcon (LOWTIDE_ART (small_white_target_icon_svg)),
      targetHoverIcon (sectionArt::makeHoverCopy (*targetIcon)),
      reverbIcon (LOWTIDE_ART (small_white_reverb_icon_svg)),
      forwardIcon (LOWTIDE_ART (small_white_forward_icon_svg)),
      spindownIcon (LOWTIDE_ART (small_white_spindown_icon_svg))
{
    // paint() fills no background, so whatever lies behind the bar has to be drawn as well.
    setOpaque (false);
    setComponentID ("topSection");

    // The create calls come first because resized() and the timer use the buttons. The reverb,
    // forward and spin-down icons are moved into their buttons on the way, so those three members
    // are empty afterwards.
    createWorkingKeyButtons();
    createRefreshTempoIconButton();
    createTargetTempoIconButton();
    createTopMiddleButtons();
    createFixingButtons();

    setInterceptsMouseClicks (true, true);
    resized();
    repaint();
    startTimerHz (60);
}

#undef LOWTIDE_ART

TopSection::~TopSection()
{
    // Ends the polling before any member is destroyed.
    stopTimer();
}

//==============================================================================
// Children

std::function<void()> TopSection::forSection (std::function<void (TopSection&)> action)
{
    // The safe pointer turns null when the section is destroyed, so a callback that outlives it
    // does nothing. Actions receive the section as an argument; capturing `this` in them would
    // bypass that check.
    return [section = juce::Component::SafePointer<TopSection> (this), action = std::move (action)] {
        if (section != nullptr)
            action (*section);
    };
}

template <typename ButtonType>
void TopSection::installHintHooks (ButtonType& button, std::function<juce::String (TopSection&)> hint)
{
    // The hint is a function called at each mouse entry, not a stored text, so it can follow the
    // state. It is moved into the callback, and leaving the button sets an empty hint.
    button.mouseEnterCallback = forSection ([hint = std::move (hint)] (TopSection& s) { s.edit.setHint (hint (s)); });
    button.mouseExitCallback = forSection ([] (TopSection& s) { s.edit.setHint ({}); });
}

std::unique_ptr<SvgButton> TopSection::makeIconButton (const juce::String& name, const juce::String& id, const juce::Drawable& icon,
                                                       std::function<void (TopSection&)> click,
                                                       std::function<juce::String (TopSection&)> hint)
{
    // `click` and `hint` both go through forSection, so callers can pass lambdas without captures
    // that take the section as their argument.
    auto button = std::make_unique<SvgButton> (name, juce::String(), icon, regularFont, juce::Colour (0xFF000000), 14.0f, 0.0f, 0.0f, 3.0f,
                                               false, forSection (std::move (click)));
    button->setComponentID (id);
    installHintHooks (*button, std::move (hint));
    return button;
}

std::unique_ptr<WrenDrawableButton> TopSection::makeToggleButton (const juce::String& name, const juce::String& id, const juce::String& caption,
                                                                  const juce::String& label, float iconTop, const juce::Font& secondFont,
                                                                  std::unique_ptr<juce::Drawable> icon,
                                                                  std::function<void (TopSection&)> click,
                                                                  std::function<juce::String (TopSection&)> hint)
{
    // The button takes over the icon. Callers pass either a short label, such as the half sign, or
    // an icon, and leave the other one empty.
    auto button = std::make_unique<WrenDrawableButton> (name, caption, lightFont, forSection (std::move (click)), label, iconTop, secondFont,
                                                        std::move (icon));
    button->setComponentID (id);
    installHintHooks (*button, std::move (hint));
    return button;
}

void TopSection::createWorkingKeyButtons()
{
    workingKeyDownButton = makeIconButton ("LeftButton", "workingKeyDownButton", *arrowLeftIcon, [] (TopSection& s) { s.stepWorkingKey (-1); },
                                           fixedHint ("Click to select a lower working key. This will not affect the pitch of the audio."));
    workingKeyUpButton = makeIconButton ("RightButton", "workingKeyUpButton", *arrowRightIcon, [] (TopSection& s) { s.stepWorkingKey (1); },
                                         fixedHint ("Click to select a higher working key. This will not affect the pitch of the audio."));
    workingKeyDownButton->setHoverDrawable (*arrowLeftHoverIcon);
    workingKeyUpButton->setHoverDrawable (*arrowRightHoverIcon);
    addAndMakeVisible (*workingKeyDownButton);
    addAndMakeVisible (*workingKeyUpButton);
}

void TopSection::createRefreshTempoIconButton()
{
    refreshTempoButton = makeIconButton ("RefreshButton", "refreshTempoButton", *refreshIcon, [] (TopSection& s) { s.refreshTempoFromHost(); },
                                         fixedHint ("Click to replace the tempo from the DAW. This will not affect the tempo of the audio."));
    refreshTempoButton->setHoverDrawable (*refreshHoverIcon);
    // Shown only while the host's tempo differs from the original one (see timerCallback).
    addChildComponent (*refreshTempoButton);
}

void TopSection::createTargetTempoIconButton()
{
    targetTempoButton = makeIconButton ("TargetTempoButton", "targetTempoButton", *targetIcon, [] (TopSection& s) { s.requestTargetTempo(); },
                                        fixedHint ("Click to target a tempo. The speed will be automatically chosen for you."));
    targetTempoButton->setHoverDrawable (*targetHoverIcon);
    addAndMakeVisible (*targetTempoButton);
}

void TopSection::createTopMiddleButtons()
{
    // The signs for a half and a third are written as UTF-8 bytes, so they do not depend on the
    // encoding of the source file. CharPointer_UTF8 is needed for juce::String to read them as
    // UTF-8.
    const juce::String half (juce::CharPointer_UTF8 ("\xc2\xbd"));
    const juce::String thirtyThreeAndAThird (juce::CharPointer_UTF8 ("33\xe2\x85\x93"));
    const juce::Font plainFont (14.0f);

    // The reverb and spin-down hints read the model as it is now, not the poll's copies: the
    // hint a click rewrites then offers what the next click does.
    reverbButton = makeToggleButton ("ReverbButton", "reverbButton", "Reverb", {}, 4.0f, plainFont, std::move (reverbIcon),
                                     [] (TopSection& s) { s.toggleReverb(); },
                                     [] (TopSection& s) { return topBarRules::reverbHint (s.edit.state().UseReverb.load(), s.edit.state().ReverbType.load()); });
    halftimeButton = makeToggleButton ("HalftimeButton", "halftimeButton", "Halftime", half, 0.0f, regularFont, nullptr,
                                       [] (TopSection& s) { s.toggleHalftime(); },
                                       fixedHint ("Click for halftime (slow down and pitch down an octave). Click again to reset."));
    spindownButton = makeToggleButton ("spindDownButton", "spindownButton", "Spindown", {}, 5.0f, plainFont, std::move (spindownIcon),
                                       [] (TopSection& s) { s.toggleSpindown(); },
                                       [] (TopSection& s) {
                                           return juce::String (s.edit.isSpinningDown() ? "Click to stop vinyl spindown." : "Click to perform a vinyl spindown.");
                                       });
    rpm33Button = makeToggleButton ("33RpmButton", "rpm33Button", "RPM", thirtyThreeAndAThird, 0.0f, regularFont, nullptr,
                                    [] (TopSection& s) { s.toggleRpm33(); },
                                    fixedHint ("Click to set the speed to the vinyl classic of 33 and a third RPM."));
    forwardButton = makeToggleButton ("ForwardButton", "forwardButton", "Forward", {}, 5.0f, plainFont, std::move (forwardIcon),
                                      [] (TopSection& s) { s.requestForward(); },
                                      [] (TopSection& s) {
                                          // Uses the values updateForwardButton() last applied, so
                                          // the text agrees with the enabled or disabled look on
                                          // screen.
                                          return topBarRules::forwardHint (s.lastForwardMode, s.lastForwardSpinningDown, s.lastForwardIdle);
                                      });

    // This order does not set the places on screen; resized() does that with its own list.
    for (auto* button : { reverbButton.get(), halftimeButton.get(), spindownButton.get(), rpm33Button.get(), forwardButton.get() })
        addAndMakeVisible (*button);
}

void TopSection::createFixingButtons()
{
    // The buttons over the two readouts use fully transparent rectangles as icons, because paint()
    // draws the text beneath them and it must stay visible. The shapes get their size, the
    // readout's width by 32, before the buttons are made from them.
    for (auto [shape, width] : { std::pair { &keyFixerShape, resultingKeyWidth }, std::pair { &tempoFixerShape, resultingTempoWidth } })
    {
        shape->setRectangle (juce::Rectangle<float> (0.0f, 0.0f, width, 32.0f));
        shape->setFill (juce::Colour (0x00000000));
        shape->setStrokeThickness (0.0f);
    }

    // Unlike the fixed hints, this one is worked out at mouse entry, because the drift it quotes
    // changes with the pitch and speed.
    keyFixerHotspot = makeIconButton ("KeyFixerButton", "keyFixerHotspot", keyFixerShape, [] (TopSection& s) { s.fixKey(); },
                                      [] (TopSection& s) { return s.keyFixerHint(); });
    tempoFixerHotspot = makeIconButton ("TempoFixerButton", "tempoFixerHotspot", tempoFixerShape, [] (TopSection& s) { s.fixTempo(); },
                                        [] (TopSection& s) { return s.tempoFixerHint(); });
    addAndMakeVisible (*keyFixerHotspot);
    addAndMakeVisible (*tempoFixerHotspot);
}

//==============================================================================
// Layout

TopSection::Layout TopSection::layout() const
{
    const auto width = static_cast<float> (getWidth());
    // Measured from the right edge. The blocks are separated by gaps of 15, 15 and 5, and the sums
    // work out so that the tempo icons end 15 before the edge: -30 - 20 + 35 = -15.
    const float readoutLeft = width - (workingKeyWidth + resultingKeyWidth + resultingTempoWidth + tempoIconsWidth + 30.0f) - 20.0f;
    // The values fill Layout in order: working key, resulting key, resulting tempo, tempo icons,
    // middle row. The row starts 35 left of its centred place, so at a width of 800 that is (800 -
    // 230) / 2 - 35 = 250.
    return { readoutLeft,
             readoutLeft + workingKeyWidth + 15.0f,
             readoutLeft + workingKeyWidth + resultingKeyWidth + 30.0f,
             readoutLeft + workingKeyWidth + resultingKeyWidth + resultingTempoWidth + 35.0f,
             (width - middleRowWidth) * 0.5f - 35.0f };
}

void TopSection::resized()
{
    const auto l = layout();
    // Moves a child without resizing it; the cast drops the fraction of x.
    const auto place = [] (juce::Component& child, float x, int y) { child.setTopLeftPosition (static_cast<int> (x), y); };
    // A child wider than its box gets a start left of the box and overhangs both sides equally.
    const auto centredIn = [] (juce::Component& child, float boxX, float boxWidth) {
        return boxX + (boxWidth - static_cast<float> (child.getWidth())) * 0.5f;
    };

    // The arrows sit at the two ends of the working key box, with the key name drawn between them.
    // They keep their width and get a height of 15.
    workingKeyDownButton->setBounds (static_cast<int> (l.workingKeyX), 8, workingKeyDownButton->getWidth(), 15);
    workingKeyUpButton->setBounds (static_cast<int> (l.workingKeyX + workingKeyWidth - static_cast<float> (workingKeyUpButton->getWidth())), 8,
                                   workingKeyUpButton->getWidth(), 15);
    place (*keyFixerHotspot, centredIn (*keyFixerHotspot, l.resultingKeyX, resultingKeyWidth), 3);
    place (*tempoFixerHotspot, centredIn (*tempoFixerHotspot, l.resultingTempoX, resultingTempoWidth), 3);
    // The two tempo icons share one column, refresh above target. Refresh is placed even while
    // hidden, so it is in position when the timer shows it.
    place (*refreshTempoButton, centredIn (*refreshTempoButton, l.tempoIconsX, tempoIconsWidth), 6);
    place (*targetTempoButton, centredIn (*targetTempoButton, l.tempoIconsX, tempoIconsWidth), 20);

    // Left to right the row reads 33 1/3, halftime, reverb, spin-down, forward.
    float x = l.middleRowLeft;
    for (auto* button : { rpm33Button.get(), halftimeButton.get(), reverbButton.get(), spindownButton.get(), forwardButton.get() })
    {
        place (*button, x, 5);
        // Advances by the slot width and not by the button's own width, which keeps the row in
        // step with the strip that paint() fills from the same starting point.
        x += middleButtonWidth;
    }
}

//==============================================================================
// Painting

juce::Point<float> TopSection::measureKeyText (const juce::String& keyText) const
{
    const KeyReadoutGlyphs glyphs (lightFont, keyText);
    // The width covers key, gap and suffix, but the height is that of the key alone.
    return { glyphs.width(), glyphs.textBox.getHeight() };
}

juce::Rectangle<int> TopSection::measureTempoText (const juce::String& tempoText) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (lightFont.withHeight (readoutTextHeight), tempoText, 0.0f, 0.0f);
    // Rounded outwards to whole pixels, so no part of a glyph falls outside the measured area.
    return glyphs.getBoundingBox (0, -1, true).getSmallestIntegerContainer();
}

void TopSection::drawKeyReadout (juce::Graphics& g, const juce::String& keyText, float boxX, float boxWidth) const
{
    KeyReadoutGlyphs glyphs (lightFont, keyText);
    // Centred by the widths of the two texts; the gap of 2 is added after this, when the suffix is
    // placed.
    const float startX = boxX + (boxWidth - (glyphs.textBox.getWidth() + glyphs.suffixBox.getWidth())) * 0.5f;
    // The glyphs were laid out at the origin, so the shift is the target minus the box's present
    // corner. This puts the box itself, not the baseline, at the target.
    glyphs.text.moveRangeOfGlyphs (0, -1, startX - glyphs.textBox.getX(), readoutTop - glyphs.textBox.getY());
    // Derived from the bottom of the key text and the ascent of the small font, so the suffix
    // follows when either size changes.
    const float suffixTop = readoutTop + glyphs.textBox.getHeight() - 16.5f + glyphs.small.getAscent();
    glyphs.suffix.moveRangeOfGlyphs (0, -1, startX + glyphs.textBox.getWidth() + 2.0f - glyphs.suffixBox.getX(),
                                     suffixTop - glyphs.suffixBox.getY());
    g.setColour (readoutWhite);
    glyphs.text.draw (g);
    glyphs.suffix.draw (g);
}

void TopSection::drawCaption (juce::Graphics& g, const juce::String& caption, float boxX, float boxWidth) const
{
    g.setColour (readoutWhite);
    g.setFont (lightFont.withHeight (captionHeight).withExtraKerningFactor (smallTextKerning));
    // The final `false` means that no dots are added when a caption is too wide for its box.
    g.drawText (caption, juce::Rectangle<int> (static_cast<int> (boxX), captionTop, static_cast<int> (boxWidth), static_cast<int> (captionHeight)),
                juce::Justification::centred, false);
}

void TopSection::paint (juce::Graphics& g)
{
    // Title art, each piece centred on the line y = 19.5 (the product line half a pixel lower).
    const auto drawTitle = [&g] (const std::unique_ptr<juce::Drawable>& art, float x, float centreY, float offset) {
        // Missing art is skipped. The height is rounded before halving: art 20.4 high centred on
        // 19.5 starts at 19.5 - 20 * 0.5 = 9.5.
        if (art != nullptr)
            art->draw (g, 1.0f, juce::AffineTransform::translation (x, centreY - std::round (drawableHeight (*art)) * 0.5f + offset));
    };
    drawTitle (productLineArt, 21.0f, 20.0f, 0.0f);
    drawTitle (titleDivider, 82.0f, 19.5f, 0.0f);
    drawTitle (productNameArt, 93.0f, 19.5f, 0.0f);
    // Same x and centre line as the product name but 1.2 lower, and painted after it, so it lies
    // on top where they overlap.
    drawTitle (productNameShadowArt, 93.0f, 19.5f, 1.2f);

    // The readouts are fetched from the same calls that timerCallback() compares. If one is given
    // another source here, the timer has to watch that source too, or the drawn text would go
    // stale.
    const auto l = layout();
    drawKeyReadout (g, edit.getOriginalKeyName(), l.workingKeyX, workingKeyWidth);
    drawCaption (g, "Working Key", l.workingKeyX, workingKeyWidth);
    drawKeyReadout (g, edit.getCurrentKeyText(), l.resultingKeyX, resultingKeyWidth);
    drawCaption (g, "Resulting Key", l.resultingKeyX, resultingKeyWidth);

    g.setColour (readoutWhite);
    g.setFont (lightFont.withHeight (readoutTextHeight));
    g.drawText (formatTwoDecimals (edit.tempoReadouts().resulting),
                juce::Rectangle<int> (static_cast<int> (l.resultingTempoX), 3, static_cast<int> (resultingTempoWidth), 20), juce::Justification::centred,
                false);
    drawCaption (g, "Resulting Tempo", l.resultingTempoX, resultingTempoWidth);

    // The strip ends up behind the middle buttons, because child components are painted after
    // their parent's paint().
    g.setColour (middleRowStrip);
    g.fillRoundedRectangle (l.middleRowLeft, 5.25f, middleRowWidth, 28.25f, 2.0f);
}

//==============================================================================
// Polling

juce::Rectangle<int> TopSection::readoutArea (float measuredWidth, float boxX, float boxWidth) const
{
    // Rounded halves to even (the default rounding mode).
    const float width = std::max (measuredWidth, boxWidth) + 16.0f;
    // Keeps the area centred on the box with 8 to spare on either side. A text 80 wide in a box 60
    // wide at x = 100 gives a width of 96 and x = 100 + 30 - 48 = 82.
    const float x = boxX + boxWidth * 0.5f - width * 0.5f;
    return { static_cast<int> (std::nearbyint (x)), 0, static_cast<int> (std::nearbyint (width)), barHeight };
}

// Measures and repaints just the readouts whose text changed, so a tick without changes costs
// three string comparisons.
void TopSection::storeReadoutTexts (const juce::String& workingKey, const juce::String& resultingKey, const juce::String& resultingTempo)
{
    const auto l = layout();
    const auto update = [this] (juce::String& stored, juce::Rectangle<int>& area, const juce::String& text, juce::Rectangle<int> newArea) {
        // The old area is joined to the new one because a shorter text must also clear what the
        // longer one left behind. The stored area is therefore replaced after the repaint call. It
        // is empty until the first measurement.
        if (! area.isEmpty())
            repaint (area.getUnion (newArea));
        else
            repaint (newArea);
        stored = text;
        area = newArea;
    };

    if (workingKey != workingKeyText)
        update (workingKeyText, workingKeyTextArea, workingKey, readoutArea (measureKeyText (workingKey).x, l.workingKeyX, workingKeyWidth));
    if (resultingKey != resultingKeyText)
        update (resultingKeyText, resultingKeyTextArea, resultingKey,
                readoutArea (measureKeyText (resultingKey).x, l.resultingKeyX, resultingKeyWidth));
    if (resultingTempo != resultingTempoText)
        update (resultingTempoText, resultingTempoTextArea, resultingTempo,
                readoutArea (static_cast<float> (measureTempoText (resultingTempo).getWidth()), l.resultingTempoX, resultingTempoWidth));
}

void TopSection::showMiddleRowState()
{
    // RPM, halftime and forward are shown as off whatever the speed or stretch is; the lit state
    // is kept for reverb and spin-down, which follow the copies taken by the timer.
    rpm33Button->setOn (false);
    rpm33Button->setCaption ("RPM");
    halftimeButton->setOn (false);
    halftimeButton->setCaption ("Halftime");
    reverbButton->setOn (lastUseReverb);
    reverbButton->setCaption (topBarRules::reverbCaption (lastUseReverb, lastReverbType));
    spindownButton->setOn (lastSpinningDown);
    spindownButton->setCaption ("Spindown");
    forwardButton->setOn (false);
    forwardButton->setCaption ("Forward");
}

void TopSection::updateForwardButton (int mode, bool idle, bool spinning)
{
    // Stops here when nothing changed, so the hint line is not rewritten 60 times a second while
    // the mouse rests on the button.
    if (mode == lastForwardMode && idle == lastForwardIdle && spinning == lastForwardSpinningDown)
        return;
    lastForwardMode = mode;
    lastForwardIdle = idle;
    lastForwardSpinningDown = spinning;

    forwardButton->setDisabled (topBarRules::isForwardDisabled (mode, spinning, idle));
    // A mouse already over the button causes no new entry event, so the hint is replaced here when
    // the reason for it changes.
    if (forwardButton->isMouseOver (true))
        edit.setHint (topBarRules::forwardHint (mode, spinning, idle));
}

void TopSection::timerCallback()
{
    const auto& p = edit.state();
    bool fullRepaint = false;
    // Updates one cached value and asks for a full repaint if it differed. The flag is never
    // cleared within a tick, so several changes at once still cause one repaint.
    const auto watch = [&fullRepaint] (auto& cached, const auto& now) {
        if (! (cached == now))
        {
            cached = now;
            fullRepaint = true;
        }
    };

    // Read once, so the spin-down button and the forward button are judged by the same value
    // within a tick.
    const bool spinning = edit.isSpinningDown();
    watch (lastSpinningDown, spinning);
    // Loaded into locals first, so the values compared are also the values stored, even if the
    // state changes in between.
    const bool useReverb = p.UseReverb.load();
    const int reverbType = p.ReverbType.load();
    if (useReverb != lastUseReverb || reverbType != lastReverbType)
    {
        lastUseReverb = useReverb;
        lastReverbType = reverbType;
        fullRepaint = true;
    }
    watch (lastOriginalTempo, p.originalTempo.load());
    watch (lastHostTempoDiffers, p.hostTempoDiffers.load());
    watch (lastPresetDirty, p.isPresetDirty.load());
    watch (lastPresetName, p.presetName.load());

    // Without a host tempo the refresh has nothing to take, so it is not offered. Set here, not
    // while painting: changing a child's visibility inside paint re-enters the repaint machinery.
    refreshTempoButton->setVisible (lastHostTempoDiffers && p.hasHostTempo.load());

    // Compared as finished texts, so a tempo change too small to alter the shown decimals repaints
    // nothing.
    const auto workingKey = edit.getOriginalKeyName();
    const auto resultingKey = edit.getCurrentKeyText();
    const auto resultingTempo = formatTwoDecimals (edit.tempoReadouts().resulting);

    if (fullRepaint)
    {
        // Forgetting the texts makes every area be measured afresh; the whole bar repaints anyway.
        workingKeyText.clear();
        resultingKeyText.clear();
        resultingTempoText.clear();
        storeReadoutTexts (workingKey, resultingKey, resultingTempo);
        // The middle row is refreshed on this path alone, so any value its look depends on must be
        // among those watched above.
        showMiddleRowState();
        repaint();
        return; // the forward button follows on the next tick
    }

    storeReadoutTexts (workingKey, resultingKey, resultingTempo);
    // updateForwardButton() compares with its own copies, so a change that falls on a full-repaint
    // tick is not lost but picked up here on a later one.
    updateForwardButton (p.playbackMode.load(), topBarRules::isForwardIdle (p.isPlaying.load(), p.secondsBehindLive.load()), spinning);
}

//==============================================================================
// Hooks

void TopSection::toggleReverb()
{
    const auto& state = edit.state();
    // The edit might lead to this section being destroyed, so no member is touched after it until
    // the pointer has been checked. `state` is used before the edit takes place.
    const juce::Component::SafePointer<TopSection> self (this);
    edit.changeReverb (topBarRules::nextReverbState (state.UseReverb.load(), state.ReverbType.load()));
    if (self != nullptr)
        self->repaint();
}

void TopSection::toggleHalftime()
{
    if (edit.state().playbackMode.load() == PlaybackMode::stretch)
    {
        // The stretch factor alone decides whether halftime is in place. A pitch changed since
        // then does not matter and is reset to 0 along with the stretch.
        const bool inPlace = topBarRules::isStretchAtSemitones (edit.parameterValue (HostParameter::stretch), -12.0f);
        edit.changeParameter (HostParameter::stretch, true, true, inPlace ? 1.0f : 0.5f);
        // Stretching leaves the pitch where it was, so the octave down is set separately: 0.5 goes
        // with -12, and 1.0 with 0.
        edit.changeParameter (HostParameter::pitch, false, false, inPlace ? 0.0f : -12.0f);
        return;
    }

    // Outside Stretch mode the speed carries the pitch with it, so -12 semitones is both half
    // speed and an octave down. Turning halftime off resets the speed and leaves the pitch as it
    // is.
    if (topBarRules::isAtSemitones (edit.parameterValue (HostParameter::speed), -12.0f))
    {
        edit.changeParameter (HostParameter::speed, true, true, 0.0f);
        return;
    }
    edit.changeParameter (HostParameter::speed, true, true, -12.0f);
    // Any separate pitch shift is removed, so the total is exactly one octave down.
    edit.changeParameter (HostParameter::pitch, false, false, 0.0f);
}

void TopSection::toggleRpm33()
{
    constexpr float rpm33 = topBarRules::rpm33Semitones;
    if (edit.state().playbackMode.load() == PlaybackMode::stretch)
    {
        // One number drives both parameters. Turning on gives a factor of 2^(-5.1955285 / 12),
        // about 0.741, with the same semitones as pitch; turning off gives 2^0 = 1 and a pitch of
        // 0.
        const float semitones = topBarRules::isStretchAtSemitones (edit.parameterValue (HostParameter::stretch), rpm33) ? 0.0f : rpm33;
        edit.changeParameter (HostParameter::stretch, true, true, std::exp2 (semitones / 12.0f));
        edit.changeParameter (HostParameter::pitch, false, false, semitones);
        return;
    }

    // The target depends on whether the speed is already in place, but the pitch goes to 0 both
    // when turning on and when turning off, unlike in toggleHalftime().
    edit.changeParameter (HostParameter::speed, true, true, topBarRules::isAtSemitones (edit.parameterValue (HostParameter::speed), rpm33) ? 0.0f : rpm33);
    edit.changeParameter (HostParameter::pitch, false, false, 0.0f);
}

void TopSection::toggleSpindown()
{
    edit.changeSpindown (! edit.isSpinningDown());
}

void TopSection::requestForward()
{
    // Tested against the state as it is now, because the button's disabled look dates from an
    // earlier tick.
    if (edit.isSpinningDown() || edit.state().playbackMode.load() == PlaybackMode::chop)
        return;
    edit.requestForward();
}

void TopSection::stepWorkingKey (int step)
{
    // Guarded as in toggleReverb(). The step starts from the stored key number, not from the
    // displayed name, which does not tell octaves apart.
    const juce::Component::SafePointer<TopSection> self (this);
    edit.changeOriginalKey (topBarRules::steppedWorkingKey (edit.state().originalKey.load(), step));
    if (self != nullptr)
        self->repaint();
}

namespace
{
// The transposition the key fixer works on: in Stretch mode the speed leaves the pitch alone.
float keyTotal (const EditContext& edit)
{
    // With a pitch of 2 and a speed of -5.3 the total is -3.3; in Stretch mode it is 2.
    const float pitch = edit.parameterValue (HostParameter::pitch);
    return edit.state().playbackMode.load() == PlaybackMode::stretch ? pitch : pitch + edit.parameterValue (HostParameter::speed);
}
} // namespace

// Corrects the pitch and leaves the speed alone. With a pitch of 2 and a speed of -5.3 the total
// is -3.3, so the pitch becomes 2.3 and the total -3. During a spin-down nothing is changed.
void TopSection::fixKey()
{
    if (edit.isSpinningDown())
        return;
    // A total that is not a number has no nearest key; an edit would reset the pitch instead.
    if (const auto pitch = topBarRules::keyFixerPitch (edit.parameterValue (HostParameter::pitch), keyTotal (edit)))
        edit.changeParameter (HostParameter::pitch, false, true, *pitch);
}

juce::String TopSection::keyFixerHint() const
{
    // Takes the total from the same keyTotal() as fixKey(), so the drift shown is the distance a
    // click would correct: 0.3 for a total of -3.3.
    return keyFixerText (topBarRules::driftFromWhole (keyTotal (edit)));
}

void TopSection::fixTempo()
{
    if (edit.isSpinningDown())
        return;
    // Kept in a local, so the check, the division and the logarithm below work with the same
    // tempo.
    const float originalTempo = edit.state().originalTempo.load();
    const auto target = topBarRules::tempoFixerTarget (edit.state().effectiveTempo.load(), originalTempo);
    // Past this point the target is at least 1 and the original tempo is positive, which the
    // division and the logarithm below depend on.
    if (! target)
        return;

    if (edit.state().playbackMode.load() == PlaybackMode::stretch)
    {
        // For an original tempo of 120 and an effective one of 90.4, the target is 90 and the
        // factor 0.75. The pitch needs no correction, since stretching does not move it.
        edit.changeParameter (HostParameter::stretch, true, true, *target / originalTempo);
        return;
    }

    // The pitch takes over the change of speed, so the key heard stays where it was.
    const float speed = edit.parameterValue (HostParameter::speed);
    // Already clamped to the speed range here, so the pitch below makes up for the speed really
    // requested.
    const float newSpeed = topBarRules::speedForTempo (originalTempo, *target);
    // With an original tempo of 120, a speed of -5 and a pitch of 0, the tempo is about 89.9 and
    // the target 90. The new speed is about -4.98 and the pitch -0.02, which still add up to -5.
    // Both old values are read before either edit.
    edit.changeParameter (HostParameter::pitch, false, true, speed + edit.parameterValue (HostParameter::pitch) - newSpeed);
    edit.changeParameter (HostParameter::speed, true, false, newSpeed);
}

// The tempo computed now: the published one follows an edit only at the editor's next tick.
juce::String TopSection::tempoFixerHint() const
{
    // The distance to the nearest whole tempo, so never more than 0.5: a tempo of 90.4 shows a
    // drift of 0.4.
    return tempoFixerText (topBarRules::driftFromWhole (edit.tempoReadouts().effective));
}

void TopSection::requestTargetTempo()
{
    edit.requestDialog (DialogRequest::tempoTarget);
}

void TopSection::refreshTempoFromHost()
{
    // Guarded as in toggleReverb(); the repaint shows the adopted tempo without waiting for the
    // next tick.
    const juce::Component::SafePointer<TopSection> self (this);
    edit.adoptHostTempo();
    if (self != nullptr)
        self->repaint();
}
