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

// What a component asked to repaint while `action` ran (it must be visible).
struct Repaints
{
    std::vector<juce::Rectangle<int>> areas;
    int wholeRepaints = 0;
};

// Takes the place of the component's image cache for a while and records what it is told to redraw.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (Repaints& r) : record (r) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        record.wholeRepaints++;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        record.areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    Repaints& record;
};

template <typename Action>
Repaints recordRepaints (juce::Component& component, Action&& action)
{
    Repaints record;
    component.setCachedComponentImage (new RepaintRecorder (record)); // the component owns it
    record = {};                                                      // installing repaints all
    action();
    component.setCachedComponentImage (nullptr);
    return record;
}
} // namespace sectionTesting
