// The information bar without a window: the centre line's precedence and summary, its layout in
// the painted editor, the version jokes, the settings hint, the screenshot branch and the shine.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "editor/EditorSize.h"
#include "infobar/EditorScreenshot.h"
#include "infobar/Infobar.h"
#include "support/WidgetTestSupport.h"

namespace
{
using ServicesTestSupport::ScopedEnvironmentVariable;

// Opaque, so a snapshot pixel where the bar has no text can be compared with it exactly.
const juce::Colour barColour { 0xFF1F1F1F };

// Drives the bar from outside: a test writes the processor's shared state, its parameters or the
// editor's hint, calls tick(), and then reads the displayed text or a painted snapshot. Nothing
// written this way is expected to show before that tick.
class InfobarTest : public EditorFixture
{
protected:
    Infobar& bar() { return root().getInfobar(); }

    // Main screen and bar visible, as after start-up.
    PluginProcessorEditor& openStartedEditor()
    {
        // Cleared before the editor opens, because the bar stays hidden while start-up is pending;
        // the tick then lets the editor act on the flag.
        TestAccess::sharedState (processor).isStartupPending.store (false);
        auto& e = openEditor();
        tick();
        return e;
    }

    // Writes the inputs of the summary line but does not refresh the bar, so callers have to
    // tick() before reading the text. The tempo given here is the unstretched one: 120 with a
    // stretch of 0.75 shows as 90 BPM.
    void setPlayback (bool playing, float originalTempo, float stretch, float pitch)
    {
        TestAccess::sharedState (processor).isPlaying.store (playing);
        TestAccess::sharedState (processor).originalTempo.store (originalTempo);
        TestAccess::sharedState (processor).playbackMode.store (5); // the editor's tick then makes the effective tempo original x stretch
        *render::floatParameter (processor, HostParameter::stretch) = stretch;
        *render::floatParameter (processor, HostParameter::pitch) = pitch;
    }

    // The smallest rectangle of `area` holding every lit (text) pixel of the image.
    static juce::Rectangle<int> litArea (const juce::Image& image, juce::Rectangle<int> area)
    {
        // The extent is measured inside the clipped image, whose origin is the corner of `area`;
        // adding that corner turns it back into coordinates of the whole image.
        return widgetTesting::extentOf (image.getClippedImage (area), [] (juce::Colour c) { return c.getBrightness() > 0.5f; })
             + area.getPosition();
    }
};

TEST_F (InfobarTest, ShowsTheLinkTextUntilTheFirstTickThenAHintWins)
{
    // The hint is set before the second bar is built, so the test can tell text picked up at
    // construction from text picked up by a tick.
    auto& e = openStartedEditor();
    e.setHint ("A hint written before the bar existed");

    // A bar of the test's own beside the editor's. Until it has been ticked it shows the link
    // text, even though a hint is already waiting.
    Infobar fresh (e);
    fresh.setBounds (0, 0, EditorSize::width, EditorSize::infobarHeight);
    EXPECT_EQ (fresh.getDisplayedText(), HiddenText::infobarLinkText());

    tick();
    EXPECT_EQ (fresh.getDisplayedText(), "A hint written before the bar existed");

    setPlayback (true, 120.0f, 0.75f, -1.5f);
    tick();
    EXPECT_EQ (fresh.getDisplayedText(), "A hint written before the bar existed") << "a hint outranks the summary";

    // An empty hint counts as no hint, so the next tick falls through to the playback summary set
    // up above.
    e.setHint ({});
    tick();
    EXPECT_TRUE (fresh.getDisplayedText().startsWith ("The current playback speed is "));
}

TEST_F (InfobarTest, PlaybackSummaryOnlyWhilePlayingAtAPositiveTempo)
{
    openStartedEditor();
    struct Case { bool playing; float original; float stretch; float pitch; juce::String expected; };
    const juce::String link = HiddenText::infobarLinkText();
    // The tempo shown is original x stretch, 120 x 0.75 = 90. The direction of the pitch is
    // carried by the word, so -1.5 reads "down 1.50", and zero counts as "up". A tempo of zero or
    // below gives the link even while playing, and so does a stopped transport with otherwise
    // valid values.
    const Case cases[] = {
        { true, 120.0f, 0.75f, -1.5f, "The current playback speed is 0.75x, with tempo 90.00 BPM, pitched down 1.50 semitones." },
        { true, 120.0f, 1.0f, 0.0f, "The current playback speed is 1.00x, with tempo 120.00 BPM, pitched up 0.00 semitones." },
        { true, 0.0f, 0.75f, 2.0f, link },
        { true, -90.0f, 1.0f, 2.0f, link },
        { false, 120.0f, 0.75f, -1.5f, link },
    };

    for (const auto& c : cases)
    {
        setPlayback (c.playing, c.original, c.stretch, c.pitch);
        tick();
        EXPECT_EQ (bar().getDisplayedText(), c.expected) << c.playing << " " << c.original;
    }
}

// The stand-alone application's transport always plays, so its bar never shows the idle link.
TEST (StandaloneInfobar, ShowsThePlaybackSummary)
{
    // Declared first, so it is destroyed last, after the processor and the editor below.
    const PrivateUserFolders folders;
    // The type applies to processors constructed after this call, so it has to come before the
    // constructor. It is put back straight afterwards so that later tests in the same program do
    // not build stand-alone processors.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    PluginProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    standalone.setRateAndBufferSizeDetails (44100.0, 512);
    standalone.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // Nothing sets the playing flag or the tempo by hand here, unlike in setPlayback; the test
    // runs one silent block before the editor opens and expects the summary to follow.
    standalone.processBlock (buffer, midi);

    TestAccess::sharedState (standalone).isStartupPending.store (false);
    PluginProcessorEditor editor (standalone);
    const juce::String summary ("The current playback speed is 1.00x, with tempo 120.00 BPM, pitched up 0.00 semitones.");
    const auto& infobar = editor.getPluginInterface()->getInfobar();
    // No fixture tick is available in this test, so messages are dispatched until the text
    // arrives. The expectation below repeats the comparison to report the text actually shown if
    // it did not.
    dispatchMessagesUntil ([&] { return infobar.getDisplayedText() == summary; });
    EXPECT_EQ (infobar.getDisplayedText(), summary);
}

TEST_F (InfobarTest, AnOverlongHintIsCutWithAnEllipsisAndItsBoundsStayInTheBar)
{
    auto& e = openStartedEditor();
    const auto hint = juce::String::repeatedString ("Wide ", 120);
    // The premise: the hint is wider than the 742 pixel bar, so it cannot fit without being cut.
    ASSERT_GT (juce::Font (14.0f).getStringWidthFloat (hint), 900.0f);

    e.setHint (hint);
    tick();
    // The bounds of an overlong text are limited to the bar itself, although the text is painted
    // in a narrower box.
    EXPECT_EQ (bar().getTextBounds (hint), juce::Rectangle<int> (0, 0, EditorSize::width, EditorSize::infobarHeight));

    // The text box is 550 wide in the middle of the bar; the line ends in "…" inside it.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto text = litArea (image, { 60, 417, 600, 28 }); // between the version label and the settings logo
    // The box is centred: (742 - 550) / 2 = 96 on the left and 96 + 550 = 646 on the right.
    EXPECT_GE (text.getX(), 96);
    EXPECT_LE (text.getRight(), 646);
    EXPECT_GT (text.getRight(), 600) << "the cut line fills the box";
}

TEST_F (InfobarTest, LayoutInTheEditorAtBothScales)
{
    auto& e = openStartedEditor();
    ASSERT_TRUE (bar().isVisible());
    EXPECT_EQ (bar().getBounds(), juce::Rectangle<int> (0, 417, 742, 28));
    // Button bounds are relative to the bar, so the bar's position is added to compare in editor
    // coordinates: a button 7 rows down in the bar sits at 417 + 7 = 424.
    EXPECT_EQ (bar().getSettingsButton().getBounds() + bar().getPosition(), juce::Rectangle<int> (666, 424, 59, 16));
    EXPECT_EQ (bar().getVersionButton().getBounds() + bar().getPosition(), juce::Rectangle<int> (17, 422, 33, 23));

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    // A spot left of the version label, which starts at x = 17, so plain background is expected
    // there.
    EXPECT_EQ (image.getPixelAt (5, 441), barColour);
    const auto text = litArea (image, { 100, 417, 540, 28 });
    ASSERT_FALSE (text.isEmpty());
    // The bar's own centre is 417 + 28 / 2 = 431; the tolerance leaves room for the uneven heights
    // of glyphs.
    EXPECT_NEAR (text.toFloat().getCentreY(), 431.0f, 2.0f) << "the line sits in the middle of the bar";

    const auto scaled = e.createComponentSnapshot (e.getLocalBounds(), true, 1.5f);
    // The same spot as above at the larger scale: 5 x 1.5 = 7.5 and 441 x 1.5 = 661.5.
    EXPECT_EQ (scaled.getPixelAt (8, 661), barColour);
}

TEST_F (InfobarTest, TheBarHidesWhileAnOverlayIsUp)
{
    // Opened without openStartedEditor(), which would clear the start-up flag before the hidden
    // state could be seen.
    openEditor();
    EXPECT_FALSE (bar().isVisible()) << "the splash covers start-up";
    TestAccess::sharedState (processor).isStartupPending.store (false);
    tick();
    EXPECT_TRUE (bar().isVisible());
    // The second reason to hide, raised after the bar has been seen visible, so the change is down
    // to this request.
    processor.windowRequests().setAdShowing (true);
    tick();
    EXPECT_FALSE (bar().isVisible());
}

TEST_F (InfobarTest, VersionLabelTellsTheJokesInOrderAndWraps)
{
    auto& e = openStartedEditor();
    auto& label = bar().getVersionButton();
    EXPECT_EQ (label.getName(), "VersionText");
    EXPECT_EQ (label.getComponentID(), "versionText");

    // The expected index is taken modulo the number of jokes, so the entry after the last joke has
    // to show the first one again. Leaving the label clears the hint but must not restart the
    // sequence.
    for (int enter = 0; enter < 13; ++enter)
    {
        label.mouseEnterCallback();
        EXPECT_EQ (e.hint(), Infobar::versionLabelJokes[enter % Infobar::numJokes]) << enter;
        label.mouseExitCallback();
        EXPECT_EQ (e.hint(), "");
    }
}

TEST_F (InfobarTest, SettingsHintUnlessCtrlIsHeld)
{
    auto& e = openStartedEditor();
    auto& button = bar().getSettingsButton();
    EXPECT_EQ (button.getComponentID(), "settingsLogoButton");

    button.mouseEnterCallback();
    EXPECT_EQ (e.hint(), "View plugin settings.");
    button.mouseExitCallback();
    EXPECT_EQ (e.hint(), "");

    // Stands for a message already on show: entering the button with Ctrl held has to leave it
    // there, not replace it with the settings hint.
    e.setHint ("Screenshot Taken!");
    // The modifiers are static state shared by the whole program, so they are reset right after
    // the call; left set, they would change how later tests behave.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    button.mouseEnterCallback();
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (e.hint(), "Screenshot Taken!");
}

//==============================================================================
// Screenshots

class ScreenshotTest : public InfobarTest
{
protected:
    juce::File home() const { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    // Replaces the user's folder list, in the XDG format of NAME="path" lines, with the given
    // entries. XDG_CONFIG_HOME has to be set to a folder the test may write to.
    void writeUserDirs (const juce::String& entries) const
    {
        const auto config = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
        config.createDirectory();
        config.getChildFile ("user-dirs.dirs").replaceWithText ("# written by the test\n" + entries);
    }

    // Calls the button's handler directly with Alt held and returns the hint the click left
    // behind, which is how success or failure is reported. Needs an open editor.
    juce::String altClick()
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
        bar().settingsButtonClicked();
        juce::ModifierKeys::currentModifiers = {};
        return editor->hint();
    }

    // A shot written behind another in the same file would leave two end chunks in it.
    static int countPngEndChunks (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const std::string_view data (static_cast<const char*> (bytes.getData()), bytes.getSize());
        int count = 0;
        // Searching on from 4 characters past a match steps over the tag just counted.
        for (auto at = data.find ("IEND"); at != std::string_view::npos; at = data.find ("IEND", at + 4))
            ++count;
        return count;
    }

    static juce::Array<juce::File> pngsIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*.png");
    }
};

TEST_F (ScreenshotTest, AnAltClickSavesTheEditorAtFourTimesItsSizeInTheDesktopFolder)
{
    openStartedEditor();
    // Deliberately not named "Desktop": the shot lands here if the folder list was read, and in
    // the decoy below if a fixed name was used.
    const auto desktop = home().getChildFile ("Schreibtisch");
    desktop.createDirectory();
    home().getChildFile ("Desktop").createDirectory(); // the list names another folder
    writeUserDirs ("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");

    // The clock is read on both sides of the click, in whole seconds like the file name, so the
    // name can be checked as a range even when the second changes in between.
    const auto clickedAtOrAfter = juce::Time::currentTimeMillis() / 1000;
    EXPECT_EQ (altClick(), "Screenshot Taken!");
    const auto clickedAtOrBefore = juce::Time::currentTimeMillis() / 1000;

    const auto shots = pngsIn (desktop);
    ASSERT_EQ (shots.size(), 1);
    EXPECT_TRUE (pngsIn (home().getChildFile ("Desktop")).isEmpty());
    const auto name = shots.getFirst().getFileName();
    // A name such as "Screenshot 2026-12-15 1797292800.png" loses its extension and splits into
    // three words: the prefix, the date and the seconds.
    const auto words = juce::StringArray::fromTokens (name.upToLastOccurrenceOf (".png", false, false), " ", {});
    ASSERT_EQ (words.size(), 3) << name;
    EXPECT_EQ (words[0], "Screenshot");
    ASSERT_TRUE (words[2].length() == 10 && words[2].containsOnly ("0123456789")) << name;
    // The second of the click, and its date: read from the clock once, so a click at midnight
    // names one day.
    const auto second = words[2].getLargeIntValue();
    EXPECT_GE (second, clickedAtOrAfter) << name;
    EXPECT_LE (second, clickedAtOrBefore) << name;
    EXPECT_EQ (words[1], juce::Time (second * 1000).formatted ("%Y-%m-%d"));
    EXPECT_TRUE (name.endsWith (".png"));

    const auto image = juce::ImageFileFormat::loadFrom (shots.getFirst());
    // Four times the editor's size: 742 x 4 = 2968 and 446 x 4 = 1784.
    EXPECT_EQ (image.getWidth(), 2968);
    EXPECT_EQ (image.getHeight(), 1784);
}

TEST_F (ScreenshotTest, ASecondShotInTheSameSecondGetsAFileOfItsOwn)
{
    auto& e = openStartedEditor();
    const auto folder = home().getChildFile ("shots");
    folder.createDirectory();
    // A fixed time in milliseconds. Adding 500 gives ...800623, which still divides down to second
    // 1797292800, so both shots ask for the same file name whenever the test runs.
    const juce::int64 now = 1797292800123;

    const auto first = saveScreenshot (e, folder, now);
    const auto second = saveScreenshot (e, folder, now + 500);
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_NE (first, second);
    // The first shot keeps the plain name; the second is the one that has to give way.
    EXPECT_EQ (first.getFileName(), screenshotFileName (now));
    EXPECT_EQ (screenshotFileName (now), "Screenshot " + juce::Time (now).formatted ("%Y-%m-%d") + " 1797292800.png");

    for (const auto& shot : { first, second })
    {
        const auto image = juce::ImageFileFormat::loadFrom (shot);
        EXPECT_EQ (image.getWidth(), 2968) << shot.getFileName();
        EXPECT_EQ (countPngEndChunks (shot), 1) << "one image per file: " << shot.getFileName();
    }
}

TEST_F (ScreenshotTest, WithoutADesktopFolderTheShotGoesToPictures)
{
    openStartedEditor();
    // The desktop entry names a folder that is not created, so the shot has to move on to the
    // pictures entry. The last check makes sure the missing folder was not created on the way.
    writeUserDirs ("XDG_DESKTOP_DIR=\"$HOME/Missing\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const auto pictures = home().getChildFile ("Bilder");
    pictures.createDirectory();

    EXPECT_EQ (altClick(), "Screenshot Taken!");
    EXPECT_EQ (pngsIn (pictures).size(), 1);
    EXPECT_FALSE (home().getChildFile ("Missing").exists());
}

TEST_F (ScreenshotTest, AnUnwritableTargetLeavesNoFileAndSaysSo)
{
    openStartedEditor();
    // Every folder the shot could go to is missing, and where the home folder should be is a file.
    const auto notAFolder = home().getChildFile ("plain-file");
    notAFolder.replaceWithText ("x");
    // The path was worked out before this line changes HOME; from here on home() would return the
    // plain file itself.
    const ScopedEnvironmentVariable homeIsAFile ("HOME", notAFolder.getFullPathName().toStdString());

    EXPECT_EQ (altClick(), "Screenshot failed");
    // The file standing in for the home folder must keep its content, so a failed shot has not
    // been written over it.
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");
}

TEST (ShineGradient, SevenStopsScaledByAlpha)
{
    const auto gradient = makeShineGradient ({ 0.0f, 0.0f }, { 100.0f, 0.0f }, 1.0f);
    ASSERT_EQ (gradient.getNumColours(), 7);
    EXPECT_FALSE (gradient.isRadial);
    const double positions[] = { 0.0, 0.26, 0.40, 0.54, 0.68, 0.82, 1.0 };
    // The two end stops repeat the colour of their neighbours with zero alpha, so the shine fades
    // out at its edges without shifting in hue.
    const juce::uint32 colours[] = { 0x0000AAFF, 0xFF00AAFF, 0xFFE1E1FE, 0xFFFFCB5C, 0xFFFF4400, 0xFFF384FF, 0x00F384FF };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_NEAR (gradient.getColourPosition (i), positions[i], 1e-9) << i;
        EXPECT_EQ (gradient.getColour (i).getARGB(), colours[i]) << i;
    }

    struct Case { float alpha; juce::uint8 innerAlpha; };
    // Alpha is rounded to a byte, 0.5 x 255 = 127.5 giving 128, and values outside 0 to 1 are
    // clamped: 3.0 acts as 1.0 and -1.0 as 0.0.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.5f, 128 }, Case { 1.0f, 255 }, Case { 3.0f, 255 }, Case { -1.0f, 0 } })
    {
        const auto scaled = makeShineGradient ({}, { 1.0f, 1.0f }, c.alpha);
        for (int i = 1; i < 6; ++i)
            EXPECT_EQ (scaled.getColour (i).getAlpha(), c.innerAlpha) << c.alpha;
        // The end stops stay transparent whatever the alpha, which is why the loop above covers
        // just the inner stops 1 to 5.
        EXPECT_EQ (scaled.getColour (0).getAlpha(), 0);
        EXPECT_EQ (scaled.getColour (6).getAlpha(), 0);
    }
}
} // namespace
