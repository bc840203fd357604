#pragma once

#include "DialogTestSupport.h"
#include "support/EditorFixture.h"

// An editor shown in a real window, whose dialog host opens dialogs when a test raises their
// request flags.
class DialogHostFixture : public EditorFixture
{
protected:
    ~DialogHostFixture() override
    {
        if (editor != nullptr)
            editor->removeFromDesktop();
    }

    void showEditor()
    {
        openEditor();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        ASSERT_TRUE (dialogTesting::waitUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    }

    // Raises the request and returns the dialog once the host shows it (null if it never does).
    template <typename DialogType = juce::AlertWindow>
    DialogType* request (DialogRequest which, const juce::String& title)
    {
        processor.windowRequests().requestDialog (which);
        dialogTesting::waitUntil ([&title] { return dialogTesting::findDialogOnDesktop (title) != nullptr; });
        return dynamic_cast<DialogType*> (dialogTesting::findDialogOnDesktop (title));
    }

    static bool closes (const juce::String& title)
    {
        return dialogTesting::waitUntil ([&title] { return dialogTesting::findDialogOnDesktop (title) == nullptr; });
    }
};
