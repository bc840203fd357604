#pragma once

#include "screens/PluginInterface.h"
#include "sections/TopSection.h"

// Reaching the top bar of an editor and its children by component ID.
namespace topBarAccess
{
inline TopSection& bar (PluginInterface& root)
{
    return dynamic_cast<TopSection&> (*root.getRealtimeScreen().findChildWithID ("topSection"));
}

template <typename ChildType = juce::Component>
ChildType& child (PluginInterface& root, const juce::String& id)
{
    auto* found = bar (root).findChildWithID (id);
    jassert (found != nullptr);
    return dynamic_cast<ChildType&> (*found);
}
} // namespace topBarAccess
