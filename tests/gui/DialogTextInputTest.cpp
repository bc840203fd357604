// The captioned input box of the dialogs, on its own in a small window: what it reports, where
// Return goes, what a click elsewhere, Escape and losing the focus do, and how it paints.
#include "DialogTestSupport.h"

#include "dialogs/DialogTextInput.h"

#include <gtest/gtest.h>

using namespace dialogTesting;

namespace
{
// Puts input boxes in a bare desktop window, opens their text editor and hands it text and keys
// directly, then compares what the boxes reported, what they show and whether the Return action
// ran. Boxes made by addInput share one list of reports and one counter, so a test clears these
// before it looks at a later step. Text changes and keys take effect through the message loop, so
// settle has to run before the results are read.
class InputWindow : public ::testing::Test
{
protected:
    InputWindow()
    {
        window.setSize (460, 200);
        window.setOpaque (true);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        window.toFront (true);
        waitUntil ([this] { return window.isShowing(); });
    }

    // The boxes go first, while the window that is their parent and the members their callbacks
    // write to still exist. Left to member destruction, reports would go before the boxes, as it
    // is declared after them.
    ~InputWindow() override
    {
        inputs.clear();
        window.removeFromDesktop();
    }

    // The fixture owns the box, and the reference stays good until inputs is cleared, since
    // growing the vector moves only the pointers. The order of calls is also the order of the
    // window's children, which decides where Return goes.
    DialogTextInput& addInput (const juce::String& text, int y = 0)
    {
        auto input = std::make_unique<DialogTextInput> (
            text, [this] (const juce::String& t) { reports.add (t); }, "Caption", 430.0f, 30.0f, 0.0f, (float) y);
        input->onReturnKey = [this] { ++returnActions; };
        window.addAndMakeVisible (*input);
        inputs.push_back (std::move (input));
        return *inputs.back();
    }

    // The returned editor lives only until the box closes it, so after Return, Escape or a click
    // elsewhere a test must ask the box for its editor again.
    static juce::TextEditor& openEditor (DialogTextInput& input)
    {
        input.showEditor();
        auto* editor = input.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // Calls the editor's key handler directly, so the key arrives whether or not the window has
    // the keyboard focus. The editor may be gone when this returns.
    static void press (juce::TextEditor& editor, const juce::KeyPress& key)
    {
        editor.keyPressed (key);
        settle();
    }

    // Declared opaque in the constructor, so its paint has to fill the whole area.
    struct Window : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    } window;
    std::vector<std::unique_ptr<DialogTextInput>> inputs;
    juce::StringArray reports;
    int returnActions = 0;
};

TEST_F (InputWindow, ReportsTheStartTextOnceAndThenOnlyRealChanges)
{
    addInput ("-3.5");
    EXPECT_EQ (reports, juce::StringArray ("-3.5"));

    // Calling an empty std::function throws, so construction with a start text has to check the
    // callback first.
    DialogTextInput silent ("x", {}, "Caption", 430.0f, 30.0f, 0.0f, 0.0f); // no callback: nothing to call
    EXPECT_EQ (silent.getText(), "x");

    auto& input = addInput ("a");
    // Drops the report that constructing the box has just made, so the list holds only what typing
    // causes.
    reports.clear();
    auto& editor = openEditor (input);
    typeReplacingAll (editor, "a");
    settle();
    EXPECT_TRUE (reports.isEmpty()) << "a character typed over the same selected character changes nothing";

    editor.selectAll();
    editor.insertTextAtCaret ({});
    // 600 characters go into the emptied editor, and the last report is exactly maxTextLength
    // long.
    editor.insertTextAtCaret (juce::String::repeatedString ("x", 600));
    settle();
    ASSERT_FALSE (reports.isEmpty());
    EXPECT_EQ (reports.strings.getLast().length(), DialogTextInput::maxTextLength);
}

// Typing is reported at once but not committed. Escape therefore has to report the old text again,
// or whoever listens would keep the abandoned 7.
TEST_F (InputWindow, EscapeBringsBackTheShownTextAndReportsIt)
{
    auto& input = addInput ("-2");
    auto& editor = openEditor (input);
    typeReplacingAll (editor, "7");
    settle();
    ASSERT_EQ (reports.strings.getLast(), "7");

    press (editor, escapeKey());
    EXPECT_EQ (input.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (input.getText(), "-2");
    EXPECT_EQ (reports.strings.getLast(), "-2");
    EXPECT_EQ (returnActions, 0);

    reports.clear();
    press (openEditor (input), escapeKey());
    EXPECT_TRUE (reports.isEmpty()) << "Escape without a change reports nothing";
}

TEST_F (InputWindow, ReturnWithASingleBoxCommitsAndRunsTheReturnActionOnce)
{
    auto& input = addInput ("1");
    auto& editor = openEditor (input);
    typeReplacingAll (editor, "4");
    press (editor, returnKey());
    EXPECT_EQ (input.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (input.getText(), "4");
    EXPECT_EQ (returnActions, 1);

    press (openEditor (input), returnKey());
    EXPECT_EQ (returnActions, 2) << "Return without a change still runs it";
}

// One arrangement of a second box beside the one where Return is pressed. takesOver tells whether
// the second box ends up with an open editor, in which case the Return action must not run.
struct SiblingCase
{
    const char* name;
    bool siblingIsEarlier;
    bool siblingVisible;
    bool siblingEnabled;
    bool takesOver;
};

TEST_F (InputWindow, ReturnMovesOnOnlyToALaterShownEnabledBox)
{
    const SiblingCase cases[] = {
        { "later, visible, enabled", false, true, true, true },
        { "later, hidden", false, false, true, false },
        { "later, disabled", false, true, false, false },
        { "earlier, visible, enabled", true, true, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the previous case's pair, so that only this case's sibling can take over.
        inputs.clear();
        returnActions = 0;
        // Earlier and later mean the order of adding, not the place: the sibling sits at y = 100,
        // below the input, in both arrangements.
        auto* sibling = c.siblingIsEarlier ? &addInput ("s", 100) : nullptr;
        auto& input = addInput ("i", 0);
        if (sibling == nullptr)
            sibling = &addInput ("s", 100);
        sibling->setVisible (c.siblingVisible);
        sibling->setEnabled (c.siblingEnabled);

        press (openEditor (input), returnKey());
        EXPECT_EQ (sibling->getCurrentTextEditor() != nullptr, c.takesOver);
        EXPECT_EQ (returnActions, c.takesOver ? 0 : 1);
        // Closes the sibling's editor, if it took over, and discards its text before the next case
        // deletes the boxes.
        sibling->hideEditor (true);
    }
}

TEST_F (InputWindow, AClickElsewhereCommitsWithoutTheReturnAction)
{
    auto& input = addInput ("1");
    auto& editor = openEditor (input);
    typeReplacingAll (editor, "9");
    settle();
    // JUCE calls this on a modal component when the user clicks outside it, so the direct call
    // stands for a click elsewhere.
    input.inputAttemptWhenModal();
    settle();
    EXPECT_EQ (input.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (input.getText(), "9");
    EXPECT_EQ (returnActions, 0);
}

TEST_F (InputWindow, LosingTheKeyboardFocusKeepsEditing)
{
    // The window manager may hand the focus to the new window a little late.
    ASSERT_TRUE (waitUntil ([this] {
        // Asks again at each check, as a single request may come before the window manager is
        // ready to grant it.
        window.toFront (true);
        return window.getPeer() != nullptr && window.getPeer()->isFocused();
    }));
    auto& input = addInput ("1");
    auto& editor = openEditor (input);
    typeReplacingAll (editor, "8");
    // The focus must really be held first, otherwise giving it away would change nothing and the
    // test would pass without testing.
    ASSERT_TRUE (waitUntil ([&editor] { return editor.hasKeyboardFocus (true); }));
    editor.giveAwayKeyboardFocus();
    ASSERT_TRUE (waitUntil ([&editor] { return ! editor.hasKeyboardFocus (true); }));
    settle();
    // It must be the same editor as before, not one reopened. The typed 8 stays in it, while
    // getText still gives the committed 1.
    EXPECT_EQ (input.getCurrentTextEditor(), &editor);
    EXPECT_EQ (input.getText(), "1") << "nothing committed";
    EXPECT_EQ (returnActions, 0);
}

TEST_F (InputWindow, PaintsTheCaptionBandAndTheOutlinedBox)
{
    auto& input = addInput ("0");
    const auto image = input.createComponentSnapshot (input.getLocalBounds(), true, 1.0f);
    // Gathers 15 rows of 430 pixels into one flag, so a failure gives one message instead of up to
    // 6450.
    bool onlyBlackOrClear = true;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 430; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const bool clear = c.getAlpha() == 0;
            // Red, green and blue must be 0 at any alpha, which lets the soft edges of the letters
            // through.
            const bool blackish = c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0;
            onlyBlackOrClear = onlyBlackOrClear && (clear || blackish);
        }
    EXPECT_TRUE (onlyBlackOrClear) << "the caption band is black text on nothing";
    // One pixel inside the outline, whose left edge is column 0 and which starts at row 15, under
    // the caption band. The box is 30 high, so the outline's left edge covers rows 15 to 44.
    EXPECT_EQ (image.getPixelAt (1, 16), juce::Colours::white);
    for (int y = 15; y < 45; ++y)
        EXPECT_EQ (image.getPixelAt (0, y), juce::Colour (0xFF000000)) << "row " << y;

    // The snapshot scales with the factor: 430 * 1.5 = 645.
    const auto large = input.createComponentSnapshot (input.getLocalBounds(), true, 1.5f);
    EXPECT_EQ (large.getWidth(), 645);

    // A box far too small for its caption and text must still paint and keep its width.
    DialogTextInput tiny ("long text", {}, "Caption", 8.0f, 5.0f, 0.0f, 0.0f);
    const auto tinyImage = tiny.createComponentSnapshot (tiny.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (tinyImage.getWidth(), 8);
}

TEST_F (InputWindow, ShowsAPointingHandOnlyWhileNoEditorIsOpen)
{
    auto& input = addInput ("0");
    // A hand-made event, so that the cursor checks do not depend on where the display's real
    // pointer is.
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &input, &input, juce::Time(), {}, juce::Time(), 1, false);
    input.mouseEnter (event);
    EXPECT_EQ (input.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    input.mouseExit (event);
    EXPECT_EQ (input.getMouseCursor(), juce::MouseCursor());

    auto& editor = openEditor (input);
    EXPECT_EQ (editor.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    input.mouseEnter (event);
    EXPECT_EQ (input.getMouseCursor(), juce::MouseCursor()) << "unchanged while editing";
}
} // namespace
