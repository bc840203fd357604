/*
 * Turns pointer events, clicks and timer ticks into hint texts, a popup menu and repaints of one
 * centred line. Hints are written to the edit context, not to the bar: the 60 Hz tick copies the
 * current hint, rebuilds the playback sentence and picks the text to show, so a new hint appears
 * at the next tick. Painting and the link's hit test both go by that stored text. In the
 * constructor the version drawable has to exist before the buttons are made, because one of them
 * takes it as its icon.
 */
#include "infobar/Infobar.h"

#include "HiddenTextStore.h"
#include "editor/EditContext.h"
#include "infobar/BuildDate.h"
#include "infobar/EditorScreenshot.h"
#include "platform/Clipboard.h"
#include "platform/UserFolders.h"
#include "services/DecimalText.h"
#include "services/HiddenText.h"

#include <BinaryData.h>

namespace
{
const juce::Colour backgroundColour { 0xFF1F1F1F };
const juce::Colour centreTextColour { 0xFFE6E6E8 };
const juce::Colour versionTextColour { 0xFF878787 };
const juce::Colour buttonLabelColour { 0xFF000000 }; // the labels are empty

constexpr float buttonPadding = 3.0f;
constexpr int centreBoxWidth = 550;
constexpr int centreBoxHeight = 50;
constexpr int centreBoxBottomMargin = 11; // the box is 50 high and centred on the 28 high bar
constexpr int textBoundsMargin = 20;

const juce::String settingsHint ("View plugin settings.");

juce::Font embeddedFont (const void* data, int size, float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size))).withHeight (height);
}

// The result is null when the framework cannot read the data as an image.
std::unique_ptr<juce::Drawable> embeddedDrawable (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

// A drawable reports its bounds before its own transform is applied, so the transform is added
// here to get the size as drawn. The layout in resized() depends on this.
juce::Rectangle<float> transformedBounds (const juce::Drawable& drawable)
{
    return drawable.getDrawableBounds().transformedBy (drawable.getTransform());
}
} // namespace

// Told in this order. The header's numJokes has to grow with the list: a count larger than the
// list would leave null pointers at its end, and a smaller one does not compile.
const char* const Infobar::versionLabelJokes[numJokes] = {
    "Why was the audio engineer a good detective? He could always track the signal.",
    "How many singers does it take to change a light bulb? None, we'll fix it in the mix.",
    "Why did the audio engineer join a dating app? To find someone on the same frequency.",
    "Why couldn't the audio engineer laugh? Her humour was limited.",
    "An audio engineer dropped a subwoofer on his foot today. Said it megahertz.",
    "Why did the singer bring a ladder to the studio? To reach the high notes.",
    "What did the audio engineer say to the lazy musician? 'You need to amp up your game.'",
    "Why did the sound tech die at the zoo? He tried to mic the lion for 'better roar fidelity.'",
    "Why was the audio engineer banned from the bakery? He wouldn't stop compressing the dough.",
    "Why did the audio engineer bring a telescope to the studio? She needed more space in the mix.",
    "Why did the audio engineer break up with the microphone? Too much feedback in the relationship.",
    "meow meow meow meow, meow meow meow meow, meow meow meow meow meow meow meow meow",
};

Infobar::Infobar (EditContext& editContext)
    : edit (editContext),
      settingsLogo (embeddedDrawable (BinaryData::small_logo_name_svg, BinaryData::small_logo_name_svgSize)),
      settingsLogoHover (embeddedDrawable (BinaryData::small_logo_name_hover_svg, BinaryData::small_logo_name_hover_svgSize)),
      centreFont (embeddedFont (BinaryData::Fredoka_ttf, BinaryData::Fredoka_ttfSize, 14.0f)),
      versionFont (embeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, 11.0f)),
      settingsMenu (std::make_unique<SettingsMenu> (editContext))
{
    versionText = getVersionText();
    rebuildVersionDrawable (versionText);
    createButtons();
    // Hint and summary are both still empty here, so the bar starts with the link text.
    displayedText = getDisplayText();
    startTimerHz (60);
}

Infobar::~Infobar()
{
    // The timer base class is destroyed after the members, so the timer is stopped here, while
    // everything a tick touches still exists.
    stopTimer();
}

//==============================================================================
// Buttons

void Infobar::createButtons()
{
    const auto makeButton = [this] (const juce::String& name, const juce::String& id, const juce::Drawable& icon) {
        auto button = std::make_unique<SvgButton> (name, juce::String(), icon, centreFont, buttonLabelColour, 14.0f, 0.0f, 0.0f,
                                                   buttonPadding, false, nullptr);
        button->setComponentID (id);
        return button;
    };

    versionButton = makeButton ("VersionText", "versionText", *versionDrawable);
    settingsButton = makeButton ("WrenText", "settingsLogoButton", *settingsLogo);
    if (settingsLogoHover != nullptr)
        settingsButton->setHoverDrawable (*settingsLogoHover);

    const juce::Component::SafePointer<Infobar> bar (this);

    // After a click the button calls its enter hook again while the pointer is still over it,
    // so a click moves on to the next joke.
    versionButton->mouseEnterCallback = [bar] {
        if (bar == nullptr)
            return;
        // The joke is shown before the index moves, so the first hover tells entry 0. After entry
        // 11 the index becomes (11 + 1) % 12 = 0 and the round starts again.
        bar->edit.setHint (versionLabelJokes[bar->jokeIndex]);
        bar->jokeIndex = (bar->jokeIndex + 1) % numJokes;
    };
    versionButton->mouseExitCallback = [bar] {
        if (bar != nullptr)
            bar->edit.setHint ({});
    };

    settingsButton->clickCallback = [bar] {
        if (bar != nullptr)
            bar->settingsButtonClicked();
    };
    // With Cmd (Ctrl on Linux) held the hint line keeps what a click left there, a screenshot's
    // outcome.
    settingsButton->mouseEnterCallback = [bar] {
        if (bar != nullptr && ! juce::ModifierKeys::currentModifiers.isCommandDown())
            bar->edit.setHint (settingsHint);
    };
    settingsButton->mouseExitCallback = [bar] {
        if (bar != nullptr)
            bar->edit.setHint ({});
    };

    addAndMakeVisible (*settingsButton);
    addAndMakeVisible (*versionButton);
}

// Shift is tested before Alt, so holding both copies the report and takes no screenshot. Cmd alone
// has no branch here and opens the menu.
void Infobar::settingsButtonClicked()
{
    const auto mods = juce::ModifierKeys::currentModifiers;

    if (mods.isShiftDown())
        platform::copyTextToClipboard (edit.diagnosticsReport());
    else if (mods.isAltDown())
        takeScreenshot();
    else
        showSettingsMenu();
}

void Infobar::takeScreenshot()
{
    // The picture is of the whole window this bar sits in.
    auto* window = findParentComponentOfClass<juce::AudioProcessorEditor>();
    // A bar outside an editor window yields the same empty File that saveScreenshot returns on
    // failure, so both cases end in the failure message.
    const auto saved = window != nullptr ? saveScreenshot (*window, UserFolders::screenshotFolder(), juce::Time::currentTimeMillis()) : juce::File();
    edit.setHint (saved == juce::File() ? "Screenshot failed" : "Screenshot Taken!");
}

void Infobar::showSettingsMenu()
{
    // At the pointer, upwards where it fits: the bar is the window's foot. The framework heeds
    // the direction only for a target area that is not empty, hence one point's worth of it.
    const auto pointer = juce::Desktop::getMousePosition();
    // withTargetComponent also sets the target area to the whole bar, so the area at the pointer
    // has to be given after it to take effect.
    settingsMenu->buildPopupMenu().showMenuAsync (juce::PopupMenu::Options()
                                                      .withTargetComponent (this)
                                                      .withTargetScreenArea ({ pointer.x, pointer.y, 1, 1 })
                                                      .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::upwards),
                                                  [button = juce::Component::SafePointer<SvgButton> (settingsButton.get())] (int) {
                                                      // Runs however the menu was closed. The result
                                                      // number is ignored because the items carry their
                                                      // own actions; the button only has to learn that its
                                                      // menu is gone, and may itself be gone by then.
                                                      if (button != nullptr)
                                                          button->menuClosed();
                                                  });
}

juce::String Infobar::getVersionText()
{
    return "v" + HiddenText::pluginVersion();
}

void Infobar::rebuildVersionDrawable (const juce::String& text)
{
    auto drawable = std::make_unique<juce::DrawableText>();
    drawable->setText (text);
    // The second argument takes over the font's height and horizontal scale too; without it the
    // drawable would keep its own height.
    drawable->setFont (versionFont, true);
    drawable->setColour (versionTextColour);
    drawable->setJustification (juce::Justification::left);
    // The points are the top left, top right and bottom left corners of a 30 by 20 box. The
    // drawable reports this box as its bounds, whatever the width of the text, so a longer version
    // text does not widen it.
    drawable->setBoundingBox (juce::Parallelogram<float> ({ 0.0f, 0.0f }, { 30.0f, 0.0f }, { 0.0f, 20.0f }));
    versionDrawable = std::move (drawable);
}

//==============================================================================
// Tick

void Infobar::timerCallback()
{
    // This goes first because it may write a hint, which the summary update then picks up in the
    // same tick.
    updateSettingsButtonHint();
    updatePlaybackSummary();
}

// Pressing or releasing Shift over the settings button switches the hint between the build
// date, taken as Shift goes down, and the button's own hint.
void Infobar::updateSettingsButtonHint()
{
    if (settingsButton == nullptr)
        return;

    if (! settingsButton->isMouseOver (true))
    {
        // Forgotten when the pointer leaves, so coming back with Shift still held counts as a new
        // press and shows the build date again.
        settingsButtonShiftDown = false;
        return;
    }

    // Asks the system for the keys as they are now. The modifiers of the last event could be
    // stale, since a key pressed over a resting pointer need not send this window an event.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    // Only a change goes further. Writing on every tick would overwrite whatever else had been put
    // on the hint line, such as a screenshot's outcome.
    if (mods.isShiftDown() == settingsButtonShiftDown)
        return;

    settingsButtonShiftDown = mods.isShiftDown();
    if (settingsButtonShiftDown)
        edit.setHint ("Build Date: " + getRelativeBuildDate());
    else if (! mods.isCommandDown())
        edit.setHint (settingsHint);
}

void Infobar::updatePlaybackSummary()
{
    const auto& state = edit.state();
    copiedHintText = edit.hint();

    // Cleared first, so that a stopped transport or an unknown tempo leaves no old sentence behind
    // and the link text can return.
    playbackSummary = {};
    // Loaded once, so the test and the division below use the same value even if it changes in
    // between. A tempo of zero fails the test and is never divided by.
    const float original = state.originalTempo.load();
    if (state.isPlaying.load() && original > 0.0f)
    {
        // With an original tempo of 120 and an effective one of 90 the speed is 90 / 120 = 0.75.
        // The sign of the pitch becomes a word and the number is given without it: -2 reads as
        // down by 2, and 0 counts as up.
        const float effective = state.effectiveTempo.load();
        const float pitch = edit.parameterValue (HostParameter::pitch);
        playbackSummary = "The current playback speed is " + formatTwoDecimals (effective / original) + "x, with tempo "
                        + formatTwoDecimals (effective) + " BPM, pitched " + (pitch >= 0.0f ? "up" : "down") + " "
                        + formatTwoDecimals (std::abs (pitch)) + " semitones.";
    }

    const auto newText = getDisplayText();
    if (newText != displayedText)
    {
        // Measured before displayedText is replaced. Both strips are repainted together, since a
        // shorter new text would otherwise leave the ends of the longer old one on screen.
        const auto oldBounds = getTextBounds (displayedText);
        displayedText = newText;
        const auto newBounds = getTextBounds (displayedText);
        repaint (oldBounds.isEmpty() ? newBounds : newBounds.isEmpty() ? oldBounds : oldBounds.getUnion (newBounds));
    }

    // The text can change under a resting pointer, with no mouse event to end the hover, so the
    // hand cursor is taken back here. When the link text returns, the hover waits for the next
    // mouse move.
    if (linkHovered && ! isShowingLinkText())
        setLinkHovered (false);
}

juce::String Infobar::getDisplayText() const
{
    // An empty string counts as no hint, which is why the exit callbacks clear the hint by writing
    // one.
    if (copiedHintText.isNotEmpty())
        return copiedHintText;
    if (playbackSummary.isNotEmpty())
        return playbackSummary;
    return HiddenText::infobarLinkText();
}

bool Infobar::isShowingLinkText() const
{
    // No flag records where the shown text came from, so the text itself is compared.
    return displayedText == HiddenText::infobarLinkText();
}

juce::Rectangle<int> Infobar::getTextBounds (const juce::String& text) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (centreFont, text, 0.0f, 0.0f);
    // The -1 takes in all glyphs from the first on, and true counts white space as well.
    const float textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    // In a bar 800 wide, a text of 200 gets a width of 220 and starts at (800 - 220) / 2 = 290. A
    // text of 900 is held to 800 and starts at 0.
    const float width = juce::jmin (textWidth + (float) textBoundsMargin, (float) getWidth());
    return { juce::roundToInt (((float) getWidth() - width) * 0.5f), 0, juce::roundToInt (width), getHeight() };
}

//==============================================================================
// The link

void Infobar::setLinkHovered (bool hovered)
{
    // Flag, cursor and underline change together here. The callers first check that the state
    // really changes, which spares a repaint on every mouse move.
    linkHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint (getTextBounds (displayedText));
}

void Infobar::mouseMove (const juce::MouseEvent& e)
{
    // The bounds span the bar's full height, so the pointer need not be exactly on the letters;
    // the margin adds about 10 on either side.
    const bool hovered = isShowingLinkText() && getTextBounds (displayedText).contains (e.getPosition());
    if (hovered != linkHovered)
        setLinkHovered (hovered);
}

void Infobar::mouseExit (const juce::MouseEvent&)
{
    if (linkHovered)
        setLinkHovered (false);
}

void Infobar::mouseUp (const juce::MouseEvent& e)
{
    // Only a plain click opens the link. A drag that ends on the text does not, nor does a right
    // click or a click with Ctrl, which is the secondary click on a Mac.
    if (! linkHovered || ! isShowingLinkText() || e.mouseWasDraggedSinceMouseDown() || e.mods.isCtrlDown()
        || e.mods.isRightButtonDown())
        return;

    // Ended before the browser opens, so the bar is not left underlined behind it; the next move
    // over the text starts the hover again.
    setLinkHovered (false);
    EditContext::openWebLink (HiddenText::decode (HiddenTextStore::infobarLinkValue));
}

//==============================================================================
// Drawing

void Infobar::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    g.setColour (centreTextColour);
    auto font = centreFont; // withStyle would drop the embedded typeface
    // Set on the local copy, so the font used for measuring stays plain.
    font.setUnderline (linkHovered && isShowingLinkText());
    g.setFont (font);
    // With a bar 800 wide and 28 high the box starts at x = (800 - 550) / 2 = 125 and y = 28 - 50
    // + 11 = -11, and so runs down to 39, around the bar's middle at 14. The last argument
    // shortens a text that does not fit with an ellipsis.
    g.drawText (displayedText,
                juce::Rectangle<int> (juce::roundToInt ((float) (getWidth() - centreBoxWidth) * 0.5f), getHeight() - centreBoxHeight + centreBoxBottomMargin,
                                      centreBoxWidth, centreBoxHeight),
                juce::Justification::centred, true);
}

void Infobar::resized()
{
    if (settingsButton != nullptr)
    {
        // The normal logo fixes the position, while the size comes from the icon the button holds.
        const auto logo = transformedBounds (*settingsLogo);
        const auto icon = transformedBounds (*settingsButton->icon);
        // In a bar of 800 by 28, a logo of 60 by 12 puts the button at x = 800 - 60 - 20 = 720 and
        // y = 28 - 12 - 8 = 8. The casts drop fractions.
        settingsButton->setBounds ((int) ((float) getWidth() - logo.getWidth() - 20.0f), (int) ((float) getHeight() - logo.getHeight() - 8.0f),
                                   (int) (icon.getWidth() + settingsButton->padding), (int) (icon.getHeight() + settingsButton->padding));
    }

    if (versionButton != nullptr)
    {
        const auto icon = transformedBounds (*versionButton->icon);
        versionButton->setBounds (17, 5, (int) (icon.getWidth() + versionButton->padding), (int) (icon.getHeight() + versionButton->padding));
    }
}

//==============================================================================

juce::ColourGradient makeShineGradient (juce::Point<float> start, juce::Point<float> end, float alpha)
{
    // An alpha of 0.4 turns an opacity of 255 into 102. The limit matters for values outside 0 to
    // 1: an alpha of 2 would give 510, which wraps to 254 in eight bits.
    const auto scaled = [alpha] (juce::uint32 argb) {
        const juce::Colour colour (argb);
        return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * alpha)));
    };

    // Both ends are fully transparent already and need no scaling. Each has the red, green and
    // blue of the stop next to it, so only the opacity changes along the outer stretches. The
    // final false makes the gradient linear rather than radial.
    juce::ColourGradient gradient (juce::Colour (0x0000AAFF), start, juce::Colour (0x00F384FF), end, false);
    gradient.addColour (0.26, scaled (0xFF00AAFF));
    gradient.addColour (0.40, scaled (0xFFE1E1FE));
    gradient.addColour (0.54, scaled (0xFFFFCB5C));
    gradient.addColour (0.68, scaled (0xFFFF4400));
    gradient.addColour (0.82, scaled (0xFFF384FF));
    return gradient;
}
