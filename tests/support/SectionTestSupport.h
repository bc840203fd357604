#pragma once

#include "editor/PluginProcessorEditor.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenSlider.h"

#include <gtest/gtest.h>

// Finding the control sections' children and reading what an edit left behind.
namespace sectionTesting
{
// The first descendant with the component ID, depth first.
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            return child;
        if (auto* found = findById (*child, id))
            return found;
    }
    return nullptr;
}

template <typename Type>
Type& child (juce::Component& root, const juce::String& id)
{
    auto* found = dynamic_cast<Type*> (findById (root, id));
    if (found == nullptr)
        throw std::runtime_error ("no child " + id.toStdString());
    return *found;
}

inline SvgButton& button (juce::Component& root, const juce::String& id) { return child<SvgButton> (root, id); }
inline WrenSlider& slider (juce::Component& root, const juce::String& id) { return child<WrenSlider> (root, id); }

// The child's bounds in `root`'s coordinates.
inline juce::Rectangle<int> boundsIn (juce::Component& root, const juce::String& id)
{
    auto& found = child<juce::Component> (root, id);
    return root.getLocalArea (&found, found.getLocalBounds());
}

// The undo history's steps, oldest first, by name.
inline juce::StringArray undoSteps (juce::UndoManager& undoManager)
{
    juce::StringArray steps = undoManager.getUndoDescriptions();
    std::reverse (steps.begin(), steps.end());
    return steps;
}

// A host context whose parameter menu is empty or holds one item, or that offers none.
struct FakeHostContext : juce::AudioProcessorEditorHostContext
{
    struct Menu : juce::HostProvidedContextMenu
    {
        explicit Menu (int itemCount) : items (itemCount) {}
        juce::PopupMenu getEquivalentPopupMenu() const override
        {
            juce::PopupMenu menu;
            for (int i = 0; i < items; ++i)
                menu.addItem ("Host item", [] {});
            return menu;
        }
        void showNativeMenu (juce::Point<int>) const override {}
        int items;
    };

    std::unique_ptr<juce::HostProvidedContextMenu> getContextMenuForParameter (const juce::AudioProcessorParameter*) const override
    {
        ++requests;
        return menuItems < 0 ? nullptr : std::make_unique<Menu> (menuItems);
    }

    int menuItems = -1;
    mutable int requests = 0;
};
} // namespace sectionTesting
