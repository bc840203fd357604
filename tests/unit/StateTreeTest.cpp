#include "processor/PluginProcessor.h"
#include "processor/StateTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace StateIds;

juce::ValueTree leaf (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> properties, bool versioned = true)
{
    juce::ValueTree tree (type);
    if (versioned)
        tree.setProperty (version, 1, nullptr);
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    return tree;
}

juce::ValueTree internalStateWith (juce::ValueTree child)
{
    juce::ValueTree internal (InternalState);
    internal.appendChild (child, nullptr);
    return internal;
}

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST (ParameterTrees, AppliersClampAndReplaceNonFiniteValues)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        float expected;
    };
    PluginProcessor p;
    const Case cases[] = {
        { "speed below range", leaf (SpeedTree, { { speedSemitone, -20.0 } }), -12.0f },
        { "speed not finite", leaf (SpeedTree, { { speedSemitone, nan } }), 0.0f },
        { "stretch missing", leaf (StretchTree, {}), 0.5f },
        { "stretch not finite", leaf (StretchTree, { { stretchFactor, nan } }), 1.0f },
        { "pitch above range", leaf (PitchTree, { { pitchSemitone, 30.0 } }), 12.0f },
    };
    for (const auto& c : cases)
    {
        p.speedParameter->setValueNotifyingHost (0.3f);
        p.stretchParameter->setValueNotifyingHost (0.3f);
        p.pitchParameter->setValueNotifyingHost (0.3f);
        applySpeedTree (c.tree, p.speedParameter);
        applyStretchTree (c.tree, p.stretchParameter);
        applyPitchTree (c.tree, p.pitchParameter);
        const auto type = c.tree.getType();
        const float actual = type == SpeedTree ? p.speedParameter->get() : type == PitchTree ? p.pitchParameter->get() : p.stretchParameter->get();
        EXPECT_NEAR (actual, c.expected, 1.0e-4f) << c.name;
    }
}

TEST (ParameterTrees, TreesWithoutVersionOrOfAnotherTypeChangeNothing)
{
    PluginProcessor p;
    p.speedParameter->setValueNotifyingHost (0.25f);
    applySpeedTree (leaf (SpeedTree, { { speedSemitone, -6.0 } }, false), p.speedParameter);
    applySpeedTree (leaf (PitchTree, { { speedSemitone, -6.0 } }), p.speedParameter);
    applySpeedTree ({}, p.speedParameter);
    applySpeedTree (leaf (SpeedTree, { { speedSemitone, -6.0 } }), nullptr);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (p.speedParameter)->getValue(), 0.25f);

    applySpindownTree (leaf (SpindownTree, { { isSpinningDown, true } }), p.spindownParameter);
    EXPECT_TRUE (p.spindownParameter->get());
    EXPECT_TRUE (static_cast<bool> (buildSpindownTree (p.spindownParameter)[isSpinningDown]));
    EXPECT_FALSE (static_cast<bool> (buildSpindownTree (nullptr)[isSpinningDown]));
}

TEST (InternalTrees, ReadingRulesAndDefaults)
{
    PluginProcessor p;

    p.applyInternalState (internalStateWith (leaf (ReverbTree, { { ReverbType, 2 } })));
    EXPECT_FALSE (p.UseReverb.load());
    EXPECT_EQ (p.ReverbType.load(), 1);

    p.applyInternalState (internalStateWith (leaf (ChopTree, { { chopLengthId, 7 }, { chopSmoothMs, 100.0 } })));
    EXPECT_EQ (p.chopLengthId.load(), 7);
    EXPECT_FLOAT_EQ (p.chopSmoothMs.load(), 40.0f);
    p.applyInternalState (internalStateWith (leaf (ChopTree, { { chopLengthId, -3 }, { chopSmoothMs, 0.2 } })));
    EXPECT_EQ (p.chopLengthId.load(), -3); // stored as read; readers treat it as the default row
    EXPECT_FLOAT_EQ (p.chopSmoothMs.load(), 1.0f);

    p.applyInternalState (internalStateWith (leaf (PlaybackModeTree, { { playbackMode, 3 } })));
    EXPECT_EQ (p.playbackMode.load(), 3);

    p.presetName.store ("Something");
    p.isPresetDirty.store (true);
    p.applyInternalState (internalStateWith (leaf (PresetTree, {})));
    EXPECT_FALSE (p.isPresetDirty.load());
    EXPECT_EQ (p.presetName.load(), "Unnamed Preset");

    p.applyInternalState (internalStateWith (leaf (OriginalTempoTree, { { originalTempo, nan } })));
    EXPECT_FLOAT_EQ (p.originalTempo.load(), 120.0f);
}

TEST (InternalTrees, AbsentTreesLeaveFieldsAndUnversionedTreesReset)
{
    PluginProcessor p;
    p.originalKey.store (7);
    p.originalTempo.store (93.0f);
    p.spindownEngine.store (0);
    p.UseReverb.store (true);

    juce::ValueTree userPreset (InternalState);
    userPreset.appendChild (leaf (SpindownEngineTree, { { spindownEngine, 0 } }, false), nullptr);
    p.applyInternalState (userPreset);

    EXPECT_EQ (p.originalKey.load(), 7);
    EXPECT_FLOAT_EQ (p.originalTempo.load(), 93.0f);
    EXPECT_TRUE (p.UseReverb.load());
    EXPECT_EQ (p.spindownEngine.load(), 1);
}

TEST (InternalTrees, SurviveTheXmlTextForm)
{
    PluginProcessor p;
    p.UseReverb.store (true);
    p.ReverbType.store (2);
    p.disableLimiter.store (true);
    p.originalKey.store (-5);
    p.originalTempo.store (87.25f);
    p.isPresetDirty.store (true);
    p.presetName.store ("Quotes \" & <angles>");
    p.playbackMode.store (4);
    p.isReversed.store (true);
    p.chopLengthId.store (8);
    p.chopSmoothMs.store (40.0f);
    p.spindownEngine.store (0);

    const auto text = p.createInternalStateTree().createXml()->toString();
    PluginProcessor q;
    q.applyInternalState (juce::ValueTree::fromXml (text));
    EXPECT_TRUE (q.createInternalStateTree().isEquivalentTo (p.createInternalStateTree()))
        << q.createInternalStateTree().toXmlString() << "\nvs\n" << p.createInternalStateTree().toXmlString();
}
} // namespace
