// The information bar in a real window, driven through the window's peer: the link's hover and
// clicks, the version label's click, Shift over the settings button, the settings button's three
// clicks and the menu it opens.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "PopupMenuWindow.h"

#include "infobar/BuildDate.h"
#include "infobar/DiagnosticsReport.h"
#include "infobar/Infobar.h"
#include "services/HiddenText.h"
#include "support/EditorFixture.h"
#include "support/FakeOpener.h"

namespace
{
using juce::ModifierKeys;
using ServicesTestSupport::ScopedEnvironmentVariable;
using widgetTesting::pumpUntil;

const ModifierKeys left { ModifierKeys::leftButtonModifier };
const ModifierKeys right { ModifierKeys::rightButtonModifier };

class InfobarWindow : public EditorFixture
{
protected:
    void SetUp() override
    {
        TestAccess::sharedState (processor).isStartupPending.store (false);
        openEditor();
    }

    // Opens the window with the display's pointer resting over the given point of it. The bar and
    // its buttons ask the display where the pointer is (at each tick, and after a click), so the
    // events sent later stay at that point.
    void showWithPointerOver (juce::Point<float> position)
    {
        mouse = std::make_unique<PeerMouse> (*editor, position.roundToInt());
        editor->setSize (742, 446); // undo the window's nudges
        ASSERT_TRUE (pumpUntil ([this] { return bar().isShowing(); }));
        // The pointer may have arrived before the bar showed; a small move, as a hand makes,
        // reaches the bar's own move handler.
        mouse->moveTo (position.translated (1.0f, 0.0f));
        mouse->moveTo (position);
        PeerMouse::settle();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        PeerMouse::settle();
        mouse.reset();
    }

    Infobar& bar() { return root().getInfobar(); }

    // A point of the bar's own bounds, in the window.
    juce::Point<float> inWindow (juce::Point<int> inBar) { return (inBar + bar().getPosition()).toFloat(); }
    juce::Point<float> linkCentre() { return inWindow (bar().getTextBounds (bar().getDisplayedText()).getCentre()); }
    juce::Point<float> settingsCentre() { return inWindow (bar().getSettingsButton().getBounds().getCentre()); }

    // A press and release with keys held throughout, as the windowing system reports them.
    void clickHolding (juce::Point<float> position, ModifierKeys keys)
    {
        mouse->moveTo (position, keys);
        PeerMouse::settle(); // the keys were down before the press
        mouse->press (position, keys.withFlags (ModifierKeys::leftButtonModifier));
        PeerMouse::send (mouse->peer(), position, keys);
        PeerMouse::settle();
        ModifierKeys::currentModifiers = {};
    }

    static void tick() { PeerMouse::settle(); PeerMouse::settle(); }

    std::unique_ptr<PeerMouse> mouse;
};

TEST_F (InfobarWindow, TheLinkOpensOnAPlainClickOnly)
{
    const FakeOpener opener;
    ASSERT_EQ (bar().getDisplayedText(), HiddenText::infobarLinkText());
    // An underline: a row lit along most of the text's width.
    const auto isUnderlined = [this] {
        const auto image = bar().createComponentSnapshot (bar().getLocalBounds());
        const auto text = bar().getTextBounds (bar().getDisplayedText()).reduced (10, 0);
        for (int y = 0; y < image.getHeight(); ++y)
        {
            int lit = 0;
            for (int x = text.getX(); x < text.getRight(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
            if (lit > text.getWidth() * 8 / 10)
                return true;
        }
        return false;
    };
    EXPECT_FALSE (isUnderlined());

    const auto link = linkCentre();
    showWithPointerOver (link);
    EXPECT_TRUE (bar().isLinkHovered());
    EXPECT_EQ (bar().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (isUnderlined());

    mouse->press (link, right);
    mouse->release (link);
    clickHolding (link, ModifierKeys (ModifierKeys::ctrlModifier));
    mouse->press (link, left);
    mouse->moveTo (link.translated (12.0f, 0.0f), left);
    mouse->release (link.translated (12.0f, 0.0f));
    dispatchMessagesFor (300);
    EXPECT_TRUE (opener.startedCalls().isEmpty()) << "right, Ctrl and dragged clicks open nothing";

    clickHolding (link, {});
    const auto call = opener.onlyCall();
    EXPECT_EQ (FakeOpener::argumentCount (call), "1");
    EXPECT_EQ (FakeOpener::firstArgument (call),
               ServicesTestSupport::webLinkAddress (ServicesTestSupport::readHiddenTextTable()["infobarLinkValue"]));
    EXPECT_FALSE (bar().isLinkHovered()) << "the click clears the hover";
}

TEST_F (InfobarWindow, AHintWrittenOverTheLinkDropsItsHoverAtTheNextTick)
{
    showWithPointerOver (linkCentre());
    ASSERT_TRUE (bar().isLinkHovered());

    editor->setHint ("Some control explains itself.");
    ASSERT_TRUE (pumpUntil ([this] { return bar().getDisplayedText() == editor->hint(); }));
    EXPECT_FALSE (bar().isLinkHovered());
    EXPECT_EQ (bar().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (InfobarWindow, AClickOnTheVersionLabelTellsTheNextJoke)
{
    const auto label = inWindow (bar().getVersionButton().getBounds().getCentre());
    showWithPointerOver (label);
    EXPECT_EQ (editor->hint(), Infobar::versionLabelJokes[0]);

    clickHolding (label, {});
    EXPECT_EQ (editor->hint(), Infobar::versionLabelJokes[1]);

    mouse->moveTo ({ 300.0f, 200.0f });
    PeerMouse::settle();
    EXPECT_EQ (editor->hint(), "");
}

TEST_F (InfobarWindow, ShiftOverTheSettingsButtonShowsTheBuildDate)
{
    showWithPointerOver (settingsCentre());
    EXPECT_EQ (editor->hint(), "View plugin settings.");

    ModifierKeys::currentModifiers = ModifierKeys (ModifierKeys::shiftModifier);
    tick();
    EXPECT_EQ (editor->hint(), "Build Date: " + getRelativeBuildDate());

    ModifierKeys::currentModifiers = {};
    tick();
    EXPECT_EQ (editor->hint(), "View plugin settings.");
}

TEST_F (InfobarWindow, SettingsButtonClicksByModifier)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto desktop = home.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    const auto settings = settingsCentre();
    showWithPointerOver (settings);

    // Shift wins over Alt: the report goes to the clipboard and no picture is taken.
    juce::SystemClipboard::copyTextToClipboard ("before");
    clickHolding (settings, ModifierKeys (ModifierKeys::shiftModifier | ModifierKeys::altModifier));
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (copied.upToFirstOccurrenceOf ("\n", false, false), buildDebugInfo (processor).upToFirstOccurrenceOf ("\n", false, false));
    EXPECT_GT (copied.length(), 200);
    EXPECT_TRUE (desktop.findChildFiles (juce::File::findFiles, false).isEmpty());
    EXPECT_EQ (editor->hint(), "View plugin settings.");

    // Alt: a picture on the desktop; the button's own hint replaces the outcome at once.
    clickHolding (settings, ModifierKeys (ModifierKeys::altModifier));
    const auto shots = desktop.findChildFiles (juce::File::findFiles, false, "Screenshot *.png");
    ASSERT_EQ (shots.size(), 1);
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (shots.getFirst()).getWidth(), 2968);
    EXPECT_EQ (editor->hint(), "View plugin settings.");

    // With Ctrl held the outcome stays on the hint line.
    {
        const auto notAFolder = home.getChildFile ("plain-file");
        notAFolder.replaceWithText ("x");
        const ScopedEnvironmentVariable homeIsAFile ("HOME", notAFolder.getFullPathName().toStdString());
        clickHolding (settings, ModifierKeys (ModifierKeys::altModifier | ModifierKeys::ctrlModifier));
        EXPECT_EQ (editor->hint(), "Screenshot failed");
    }
    clickHolding (settings, ModifierKeys (ModifierKeys::altModifier | ModifierKeys::ctrlModifier));
    EXPECT_EQ (editor->hint(), "Screenshot Taken!");
    EXPECT_EQ (findMenuWindow (*editor), nullptr) << "no menu with Alt";
}

TEST_F (InfobarWindow, APlainClickOpensTheMenuAndAnItemRunsItsAction)
{
    showWithPointerOver (settingsCentre());
    editor->toFront (true); // an open menu closes as soon as no window of the program has the focus
    ASSERT_TRUE (pumpUntil ([this] { return root().getRealtimeScreen().hasKeyboardFocus (true); }));

    clickHolding (settingsCentre(), ModifierKeys (ModifierKeys::ctrlModifier)); // other keys do not matter
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (menu = findMenuWindow (*editor)) != nullptr && menu->getPeer() != nullptr; }));
    EXPECT_EQ (widgetTesting::snapshot (*menu).getPixelAt (3, 3), juce::Colour (0xFF292A2D));
    EXPECT_LE (menu->getScreenBounds().getBottom(), juce::Desktop::getMousePosition().y + 1) << "opens upwards from the pointer";

    juce::Component* saveItem = nullptr;
    for (auto* child : menu->getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == "Save Preset")
            saveItem = child;
    ASSERT_NE (saveItem, nullptr);

    // A menu takes no release in its first quarter second.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    const auto centre = saveItem->getBounds().getCentre().toFloat();
    auto& menuPeer = *menu->getPeer();
    PeerMouse::moveDisplayPointerAndSend (menuPeer, centre, {});
    PeerMouse::settle();
    PeerMouse::send (menuPeer, centre, left);
    PeerMouse::send (menuPeer, centre, {});
    EXPECT_TRUE (pumpUntil ([this] { return processor.windowRequests().isDialogRequested (DialogRequest::savePreset); }));
    EXPECT_FALSE (processor.windowRequests().isDialogRequested (DialogRequest::copyright));
}

// A pick in the settings menu made with the pointer away from the logo leaves the bar idle, as
// leaving the logo would: the click that opened the menu rewrote the logo's hint after the menu
// had opened, and while the menu is modal no leaving reaches the logo.
TEST_F (InfobarWindow, AMenuPickAwayFromTheButtonLeavesTheBarIdle)
{
    const auto settings = settingsCentre();
    showWithPointerOver (settings);
    editor->toFront (true); // an open menu closes as soon as no window of the program has the focus
    ASSERT_TRUE (pumpUntil ([this] { return root().getRealtimeScreen().hasKeyboardFocus (true); }));

    // The item is picked with the menu's keys, so that the pointer rests where no control is
    // when the menu goes: the Simple panel between its two columns.
    const auto pickLimiterItemWithPointerAt = [this] (juce::Point<float> pointer) {
        ASSERT_NE (popupMenuTesting::waitForMenuWindow (*editor), nullptr);
        PeerMouse::moveDisplayPointerAndSend (mouse->peer(), pointer, {});
        for (const auto keyCode : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::downKey,
                                    juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey, juce::KeyPress::downKey,
                                    juce::KeyPress::returnKey })
        {
            mouse->peer().handleKeyPress (juce::KeyPress (keyCode));
            PeerMouse::settle();
        }
        ASSERT_TRUE (pumpUntil ([this] { return findMenuWindow (*editor) == nullptr; }));
        tick();
    };

    clickHolding (settings, {});
    pickLimiterItemWithPointerAt ({ 370.0f, 250.0f });
    EXPECT_TRUE (processor.state().disableLimiter.load()) << "\"Disable Hard Limiter (Clip Prevention)\" picked";
    EXPECT_EQ (editor->hint(), "");
    EXPECT_EQ (bar().getDisplayedText(), HiddenText::infobarLinkText());

    // Picked with the pointer back over the logo, the logo keeps its hint.
    PeerMouse::moveDisplayPointerAndSend (mouse->peer(), settings, {});
    ASSERT_EQ (editor->hint(), "View plugin settings.");
    clickHolding (settings, {});
    pickLimiterItemWithPointerAt (settings);
    EXPECT_FALSE (processor.state().disableLimiter.load()) << "\"Enable Hard Limiter (Clip Prevention)\" picked";
    EXPECT_EQ (editor->hint(), "View plugin settings.");
}

// A file in the factory folder stamped by an earlier version is tidied away when the editor
// opens, even when it is no state tree: the menu never offers what cannot load.
TEST_F (InfobarWindow, TheLoadMenuOffersNoStaleStampedFactoryFile)
{
    editor.reset();
    const auto factoryFolder = HiddenText::presetRootFolder().getChildFile ("Default Presets");
    ASSERT_TRUE (factoryFolder.createDirectory().wasOk());
    const auto stale = factoryFolder.getChildFile ("Stale Stamp.ltpreset");
    ASSERT_TRUE (stale.replaceWithText ("<Foo pluginVersion=\"1.0.0\"/>"));
    openEditor();

    showWithPointerOver (settingsCentre());
    editor->toFront (true);
    ASSERT_TRUE (pumpUntil ([this] { return root().getRealtimeScreen().hasKeyboardFocus (true); }));
    clickHolding (settingsCentre(), {});
    auto* menu = popupMenuTesting::waitForMenuWindow (*editor);
    ASSERT_NE (menu, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // a menu ignores the pointer at first

    auto* loadMenu = popupMenuTesting::openSubmenu (*editor, *menu, "Load Preset");
    ASSERT_NE (loadMenu, nullptr);
    auto* factoryMenu = popupMenuTesting::openSubmenu (*editor, *loadMenu, "Default Presets");
    ASSERT_NE (factoryMenu, nullptr);

    EXPECT_EQ (popupMenuTesting::itemTitles (*factoryMenu).joinIntoString (", "), "Default Preset");
    EXPECT_FALSE (stale.exists());
}
} // namespace
