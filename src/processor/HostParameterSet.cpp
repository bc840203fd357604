/*
 * Makes the parameter objects from the table and keeps a plain pointer to each at its row's index,
 * so that later reads and writes need no lookup by name. Values leave as floats or as state trees
 * and come back through trees alone. A flag for each parameter keeps the begin and end calls to
 * the host in pairs.
 */
#include "processor/HostParameterSet.h"

#include "processor/StateTree.h"

namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const HostParameterInfo& info)
{
    const juce::ParameterID id { info.id, 1 };
    if (info.isToggle())
        return std::make_unique<juce::AudioParameterBool> (id, info.label, info.range.defaultValue >= 0.5f);
    return std::make_unique<juce::AudioParameterFloat> (id, info.label, juce::NormalisableRange<float> (info.range.lowest, info.range.highest, 0.00001f),
                                                        info.range.defaultValue);
}
} // namespace

void HostParameterSet::createIn (juce::AudioProcessor& processor)
{
    for (const auto& info : hostParameterTable)
    {
        auto parameter = makeParameter (info);
        // The pointer is noted before release() hands the object to the processor. Until createIn
        // has run the entries are null, so it comes before any read or write.
        parameters[info.index()] = parameter.get();
        processor.addParameter (parameter.release());
    }
}

float HostParameterSet::value (HostParameter which) const noexcept
{
    const auto& info = parameterInfo (which);
    const auto* parameter = parameters[info.index()];
    // The cast relies on makeParameter choosing the class by the same isToggle() test.
    if (info.isToggle())
        return static_cast<const juce::AudioParameterBool*> (parameter)->get() ? 1.0f : 0.0f;
    return static_cast<const juce::AudioParameterFloat*> (parameter)->get();
}

juce::ValueTree HostParameterSet::buildTree (HostParameter which) const
{
    return buildParameterTree (which, value (which));
}

void HostParameterSet::applyTree (HostParameter which, const juce::ValueTree& tree)
{
    applyParameterTree (tree, which, *parameters[parameterInfo (which).index()]);
}

void HostParameterSet::applyTreeWithinGesture (HostParameter which, const juce::ValueTree& tree)
{
    if (isGestureOpen (which))
    {
        // A gesture that was already open belongs to the caller's drag, so it stays open after
        // this write.
        applyTree (which, tree);
        return;
    }
    openGesture (which);
    applyTree (which, tree);
    closeGestureIfOpen (which);
}

void HostParameterSet::openGesture (HostParameter which)
{
    const auto index = parameterInfo (which).index();
    if (gestureOpen[index])
        return;
    // Set before the host is told, so a callback from inside that call already finds the gesture
    // open.
    gestureOpen[index] = true;
    parameters[index]->beginChangeGesture();
}

void HostParameterSet::closeGestureIfOpen (HostParameter which)
{
    const auto index = parameterInfo (which).index();
    if (! gestureOpen[index])
        return;
    gestureOpen[index] = false;
    parameters[index]->endChangeGesture();
}
