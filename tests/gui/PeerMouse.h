#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessageLoop.h"
#include "support/WidgetTestSupport.h"

// A real window holding the widget under test, driven through its peer as the windowing system
// would. Where the framework asks the display for the pointer (hover after a click, popup menus)
// the answer must agree with the events, so the window is opened with a chosen point of it under
// the display's pointer, and that pointer is left alone: moving it would add motions of its own
// that the display may deliver late, between the test's events.
class PeerMouse
{
public:
    PeerMouse (juce::Component& content, juce::Point<int> pointUnderPointer)
        : window (content)
    {
        window.setTopLeftPosition (juce::Desktop::getMousePosition() - pointUnderPointer);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        widgetTesting::pumpUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; });

        // The display announces the pointer inside the new window; that comes first. The report
        // can sit read but undispatched in the client's queue until the display sends something
        // else, so the window is nudged by a pixel now and then to make it speak.
        int polls = 0;
        widgetTesting::pumpUntil ([this, &polls]
        {
            auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
            if (under != nullptr && (under == &window || window.isParentOf (under)))
                return true;
            if (++polls % 10 == 0)
                window.setSize (window.getWidth() + (polls % 20 == 0 ? -1 : 1), window.getHeight());
            return false;
        });
    }

    ~PeerMouse()
    {
        moveTo ({ -30.0f, -30.0f });
        window.removeFromDesktop();
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    void moveTo (juce::Point<float> position, juce::ModifierKeys buttons = {}) { send (peer(), position, buttons); }
    void press (juce::Point<float> position, juce::ModifierKeys buttons) { send (peer(), position, buttons); }
    void release (juce::Point<float> position) { send (peer(), position, {}); }

    void click (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        moveTo (position);
        press (position, buttons);
        release (position);
    }

    static void send (juce::ComponentPeer& target, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers = buttons;
        target.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::Time::currentTimeMillis());
    }

    // Moves the display's pointer too, for windows that follow it (popup menus), and lets the
    // display's own report of the move arrive before the event: a report that came after it,
    // carrying no buttons, would undo a press sent next. A busy display reports late, so this
    // waits for the report itself (the pointer the framework last heard of is there).
    static void moveDisplayPointerAndSend (juce::ComponentPeer& target, juce::Point<float> position, juce::ModifierKeys buttons)
    {
        const auto onScreen = target.localToGlobal (position).roundToInt();
        if (juce::Desktop::getMousePosition() != onScreen)
        {
            juce::Desktop::setMousePosition (onScreen);
            dispatchMessagesFor (15);
            dispatchMessagesUntil ([onScreen] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == onScreen; },
                                   2000);
        }
        send (target, position, buttons);
    }

    // Lets posted messages and repaints run: a window repaints from a timer at the display's
    // refresh rate, 50 Hz or more.
    static void settle() { EXPECT_TRUE (dispatchUntilTimersHaveRun (20, 20)) << "the message thread's timers never ran"; }

private:
    juce::Component& window;
};

// The popup menu's window: the one on the desktop that is not ours.
inline juce::Component* findMenuWindow (const juce::Component& ours)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &ours && c->isShowing())
            return c;
    return nullptr;
}
