#pragma once

#include "support/EditorFixture.h"
#include "support/MessageLoop.h"

// An editor shown in a real window on the test display (scripts/with-display.sh).
class EditorWindow : public EditorFixture
{
protected:
    ~EditorWindow() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
    }

    void showOnDesktop()
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (dispatchMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
        // Raised and activated as a host brings up its plug-in window: on a loaded machine the
        // window manager otherwise gave the new window the focus late, or not within the tests'
        // patience.
        editor->toFront (true);
    }
};
