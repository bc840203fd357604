/*
 * Feeds synthetic pointer and key input to GUI widgets and checks the callbacks they run, their
 * state and a few exact pixels. A pointer test builds the widget, hangs logging callbacks on it,
 * puts it in a host component and then drives a mouse bound to that host, so positions are given
 * in host coordinates. The order of entries in the log is part of what is compared. The menu tests
 * add keyboard focus and wait for the popup window, while the two look-and-feel tests call the
 * drawing methods on a blank image and read the result back.
 */
#include "PeerMouse.h"
#include "PopupMenuWindow.h"

#include "widgets/DialogLooks.h"
#include "widgets/SliderContextMenu.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenDrawableButton.h"
#include "widgets/WrenSlider.h"

#include <gtest/gtest.h>

using namespace widgetTesting;
using namespace popupMenuTesting;

namespace
{
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

// A host component with one widget at (10, 10), shown in a window.
struct Stage
{
    juce::Component host;

    // Sets the position but not the size, which comes from the widget itself or from the test. The
    // host does not own its child, so the widget is declared before the stage and outlives it.
    // With the widget at (10, 10), host point (20, 20) is the widget's own (10, 10).
    explicit Stage (juce::Component& widget)
    {
        host.setSize (260, 80);
        widget.setTopLeftPosition (10, 10);
        host.addAndMakeVisible (widget);
    }
};

// One row of the state table. The name appears in failure messages, since the rows share one test
// body.
struct SvgButtonCase
{
    const char* name;
    bool disabled;
    bool busy;
};
} // namespace

// The three states of the icon button against every kind of pointer input.
TEST (SvgButtonPointer, ClicksRightClicksAndHoverByState)
{
    for (const auto& c : { SvgButtonCase { "idle", false, false }, SvgButtonCase { "disabled", true, false },
                           SvgButtonCase { "busy", false, true } })
    {
        const auto face = rectangleDrawable (40.0f, 20.0f, juce::Colours::darkgrey);
        SvgButton button ("b", {}, *face, juce::Font (14.0f), juce::Colours::white, 14.0f, 0.0f, 0.0f, 0.0f, false, {});
        juce::StringArray log;
        button.clickCallback = [&log] { log.add ("click"); };
        button.rightClickCallback = [&log] (const juce::MouseEvent& e) { log.add ("right " + e.position.toString()); };
        button.mouseEnterCallback = [&log] { log.add ("enter"); };
        button.mouseExitCallback = [&log] { log.add ("exit"); };
        button.setDisabled (c.disabled);
        button.setBusy (c.busy);

        Stage stage (button);
        const juce::Point<float> inside (20.0f, 20.0f);
        PeerMouse mouse (stage.host, inside.toInt());

        mouse.click (inside, left);
        PeerMouse::settle();
        mouse.press (inside, right);
        mouse.release (inside);
        // The second right press is followed by a small drag before its release. Its log entry
        // still reads 10, 10 and not 12, 10, which shows that the right-click callback runs on the
        // press.
        mouse.press (inside, right);
        mouse.moveTo (inside.translated (2.0f, 0.0f), right);
        EXPECT_FALSE (button.isDown()) << c.name << ": a right drag must not arm a click";
        mouse.release (inside.translated (2.0f, 0.0f));
        // Leaves the button, which yields the closing exit entry in the states that report
        // hovering.
        mouse.moveTo ({ 200.0f, 60.0f });
        PeerMouse::settle();

        // Busy silences every callback, hover included. Disabled drops both kinds of click but
        // still reports enter and exit. In the idle state the left click is followed by another
        // enter with no exit between them.
        juce::StringArray expected;
        if (c.busy)
            expected = {};
        else if (c.disabled)
            expected = { "enter", "exit" };
        else
            expected = { "enter", "click", "enter", "right 10, 10", "right 10, 10", "exit" };
        // (The first enter is the display's report of the pointer in the new window.)
        EXPECT_EQ (log, expected) << c.name << ": " << log.joinIntoString (" | ");
    }
}

TEST (WrenDrawableButtonPointer, HoverShadeAndTheClickRule)
{
    WrenDrawableButton button ("t", {}, juce::Font (14.0f), {}, {}, 0.0f, juce::Font (14.0f), {});
    juce::StringArray log;
    button.clickCallback = [&log] { log.add ("click"); };
    button.mouseEnterCallback = [&log] { log.add ("enter"); };
    button.mouseExitCallback = [&log] { log.add ("exit"); };
    Stage stage (button);
    // The pointer starts over the button, so both colours below are read with it there: one for
    // the off state, one for the on state.
    PeerMouse mouse (stage.host, { 30, 20 });

    EXPECT_EQ (snapshot (button).getPixelAt (3, 3), juce::Colour (0xFF3F6A16));
    button.setOn (true);
    EXPECT_EQ (snapshot (button).getPixelAt (3, 3), juce::Colour (0xFF528436));

    // Drops the entries made while the pointer arrived, so that the comparison covers just the
    // click and what follows it. The button is on at this point and must still accept a click.
    log.clear();
    mouse.click ({ 30.0f, 20.0f }, left);
    PeerMouse::settle();
    EXPECT_EQ (log, juce::StringArray ("click", "enter"));

    // Disabled while the pointer is still over it: the click leaves no entry, but moving away is
    // still reported.
    button.setDisabled (true);
    log.clear();
    mouse.click ({ 30.0f, 20.0f }, left);
    mouse.moveTo ({ 200.0f, 60.0f });
    PeerMouse::settle();
    EXPECT_EQ (log, juce::StringArray ("exit"));
}

TEST (WrenSliderPointer, TwoQuickRightClicksLeaveTheValueAlone)
{
    WrenSlider slider;
    slider.setRange (-12.0, 0.0, 0.01);
    slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // -3 differs from both ends of the range and from the double-click return value of 0, so a
    // reset would show in getValue. Nothing is notified, and the callbacks are attached
    // afterwards, so the log starts empty.
    slider.setValue (-3.0, juce::dontSendNotification);
    slider.setSize (209, 40);
    juce::StringArray log;
    slider.mouseDownCallback = [&log] (const juce::MouseEvent& e) { log.add (e.mods.isRightButtonDown() ? "right down" : "down"); };
    slider.mouseUpCallback = [&log] { log.add ("up"); };
    slider.onDragStart = [&log] { log.add ("dragStart"); };
    slider.onDragEnd = [&log] { log.add ("dragEnd"); };

    Stage stage (slider);
    const juce::Point<float> onTrack (60.0f, 30.0f);
    PeerMouse mouse (stage.host, onTrack.toInt());
    // The two presses follow each other without settling in between, so they come as close
    // together as a double click.
    for (int i = 0; i < 2; ++i)
    {
        mouse.press (onTrack, right);
        mouse.release (onTrack);
    }
    PeerMouse::settle();

    EXPECT_EQ (slider.getValue(), -3.0);
    // The whole log is compared: an up, a dragStart or a dragEnd entry would fail it as surely as
    // a changed value.
    EXPECT_EQ (log, juce::StringArray ("right down", "right down"));
    EXPECT_FALSE (slider.isDragging);
}

namespace
{
// Members are built in the order written: the stage needs the target, and the mouse needs the
// stage's host. The pointer rests at (200, 60), clear of the target, which covers x 10 to 110 and
// y 10 to 30.
struct MenuFixture
{
    juce::Component target;
    Stage stage { target };
    PeerMouse mouse { stage.host, { 200, 60 } };
    int resets = 0;
    int edits = 0;

    // An open menu closes itself as soon as no component of the program has the focus.
    MenuFixture()
    {
        target.setSize (100, 20);
        target.setWantsKeyboardFocus (true);
        stage.host.toFront (true);
        target.grabKeyboardFocus();
        // Focus can arrive some time after it is asked for, so messages are pumped until the
        // target reports it.
        pumpUntil ([this] { return target.hasKeyboardFocus (false); });
    }

    // Runs before the members are destroyed. The actions of a menu that is still open hold `this`
    // and count into resets and edits.
    ~MenuFixture() { juce::PopupMenu::dismissAllActiveMenus(); }

    juce::Component* open (bool withEdit)
    {
        // The lambda is wrapped in std::function explicitly because a lambda and nullptr have no
        // common type for the conditional. Without the edit item the argument is an empty
        // function.
        SliderContextMenu::show (&target, [this] { ++resets; }, withEdit ? std::function<void()> ([this] { ++edits; }) : nullptr);
        return waitForMenuWindow (stage.host);
    }
};
} // namespace

TEST (SliderContextMenuWindow, ItemsLookAndTheChosenAction)
{
    MenuFixture f;
    auto* menu = f.open (true);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (itemTitles (*menu), juce::StringArray ("Edit Value", "Reset Value"));
    // Compares addresses: the menu must use the one shared object, not another of the same class.
    EXPECT_EQ (&menu->getLookAndFeel(), &SliderContextMenu::sharedLookAndFeel());
    EXPECT_EQ (snapshot (*menu).getPixelAt (3, 3), juce::Colour (0xFF292A2D));

    // The lower item, through the menu window's own peer; the menu stays open until then.
    ASSERT_TRUE (chooseItem (*menu, "Reset Value"));
    ASSERT_TRUE (pumpUntil ([&] { return f.resets == 1; }));
    // pumpUntil returns as soon as the first reset is counted. Settling afterwards gives a second
    // reset or a stray edit time to show up before the counts are checked.
    PeerMouse::settle();
    EXPECT_EQ (f.resets, 1);
    EXPECT_EQ (f.edits, 0);
}

TEST (SliderContextMenuWindow, WithoutEditOnlyResetAndEscapeRunsNothing)
{
    MenuFixture f;
    auto* menu = f.open (false);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (itemTitles (*menu), juce::StringArray ("Reset Value")) << itemTitles (*menu).joinIntoString ("|");
    EXPECT_EQ (&menu->getLookAndFeel(), &SliderContextMenu::sharedLookAndFeel());

    // The pointer turns null when the menu component is deleted, so the wait below is for the
    // window's destruction and not merely for its hiding.
    const juce::Component::SafePointer<juce::Component> alive (menu);
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpUntil ([&] { return alive == nullptr; }));
    PeerMouse::settle();
    // Both counters only go up, so a sum of 0 means that neither action ran.
    EXPECT_EQ (f.resets + f.edits, 0);
}

TEST (TextboxLookWindow, OutlineOnlyWhileFocusedEnabledAndEditable)
{
    TextInputLookAndFeelTextbox look;
    juce::TextEditor editor;
    editor.setSize (80, 20);
    Stage stage (editor);
    PeerMouse mouse (stage.host, { 200, 60 });
    stage.host.toFront (true);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor.hasKeyboardFocus (true); }));

    // Draws the outline alone on a fresh transparent image and samples the left edge at half
    // height. Alpha 0 therefore means that no outline was drawn there.
    const auto outlineAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        look.drawTextEditorOutline (g, 80, 20, editor);
        return image.getPixelAt (0, 10);
    };

    const auto focused = outlineAlpha();
    // The image stores colours multiplied by their alpha, so reading a half-transparent pixel back
    // can be off by rounding; hence the tolerance of 2.
    EXPECT_NEAR (focused.getAlpha(), 0x80, 2);
    EXPECT_NEAR (focused.getRed(), 0x80, 2);

    editor.setReadOnly (true);
    EXPECT_EQ (outlineAlpha().getAlpha(), 0);
    // Made editable again before the host is disabled, so that each check has its own cause. The
    // editor's own enabled flag is left alone.
    editor.setReadOnly (false);
    stage.host.setEnabled (false);
    EXPECT_EQ (outlineAlpha().getAlpha(), 0) << "a disabled parent counts";
}

TEST (DialogLookWindow, AlertBoxIsAWhiteRoundedBoxWithTheTextBelowTheTitleBand)
{
    JuceDialogCustomLookAndFeel look;
    juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
    alert.setLookAndFeel (&look);
    alert.setSize (500, 200);
    // Red stands apart from the white fill and the black text, so the pixel checks can tell the
    // three from each other.
    alert.setColour (juce::AlertWindow::outlineColourId, juce::Colours::red);

    juce::AttributedString text;
    text.append ("A message long enough to wrap over more than one line of the alert box, so that its "
                 "left edge and its top both show where the text area begins.",
                 juce::Font (16.0f), juce::Colours::black);
    juce::TextLayout layout;
    layout.createLayout (text, 498.0f);

    juce::Image image (juce::Image::ARGB, 500, 200, true);
    {
        // The graphics context ends with this block, before any pixel is read.
        juce::Graphics g (image);
        look.drawAlertBox (g, alert, {}, layout);
    }
    alert.setLookAndFeel (nullptr);

    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; };
    // A 2-pixel outline centred on the edge of the box (1, 1, 498, 198), white inside.
    for (const auto& p : { juce::Point<int> (0, 100), { 1, 100 }, { 498, 100 }, { 499, 100 }, { 250, 0 }, { 250, 199 } })
        EXPECT_TRUE (isRed (image.getPixelAt (p.x, p.y))) << p.toString();
    // The outline's left edge is centred on x = 1 and covers columns 0 and 1, so column 2 is the
    // first white one. On the right it is centred on x = 499 and covers columns 498 and 499.
    EXPECT_EQ (image.getPixelAt (2, 100), juce::Colour (0xFFFFFFFF));
    EXPECT_EQ (image.getPixelAt (250, 2), juce::Colour (0xFFFFFFFF));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255) << "rounded corner";

    // Finds the bounds of the dark pixels. White fails both colour limits and the red outline
    // fails the first, so what remains is the text.
    const auto drawn = extentOf (image, [] (juce::Colour c) { return c.getAlpha() > 0 && c.getRed() < 128 && c.getGreen() < 128; });
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_GE (drawn.getY(), 30);
    EXPECT_GE (drawn.getX(), 1);
    EXPECT_LE (drawn.getX(), 4) << "no room is kept for an icon";
}
