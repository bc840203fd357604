#pragma once

#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for tests of the dialogs and their input box: bounded waits, keys, and finding a
// shown dialog on the desktop by its title and its children by component ID.
namespace dialogTesting
{
// Runs the message loop until the condition holds; the limit is a watchdog a busy machine never
// meets.
template <typename Condition>
bool waitUntil (Condition condition)
{
    return dispatchMessagesUntil (condition);
}

// Lets posted messages (text changes, Return, clicks) arrive, and the views' polls run.
inline void settle()
{
    EXPECT_TRUE (dispatchUntilFastTimersHaveRun (40)) << "the message thread's timers never ran";
}

inline juce::AlertWindow* findDialogOnDesktop (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title)
                return alert;
    return nullptr;
}

template <typename ComponentType = juce::Component>
ComponentType* child (juce::Component& parent, const juce::String& componentId)
{
    return dynamic_cast<ComponentType*> (parent.findChildWithID (componentId));
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

inline juce::KeyPress returnKey (juce::ModifierKeys modifiers = {})
{
    return juce::KeyPress (juce::KeyPress::returnKey, modifiers, 0);
}

inline juce::KeyPress escapeKey()
{
    return juce::KeyPress (juce::KeyPress::escapeKey);
}

// Writes a picture of a dialog for people to look at, beside the build's other outputs.
inline void writeArtefact (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::File (LOWTIDE_BINARY_DIR).getChildFile ("test-artefacts");
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// Replaces the whole text of an open editor as typing would (through its input filter).
inline void typeReplacingAll (juce::TextEditor& editor, const juce::String& text)
{
    editor.selectAll();
    editor.insertTextAtCaret (text);
}
} // namespace dialogTesting
