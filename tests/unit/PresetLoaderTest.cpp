/*
 * Saves, spoils and loads preset files and compares the processor's state before and after. The
 * fixture gives each test its own preset home, undo history and count of host display updates;
 * edit() moves the state away from the factory values, load() finds a file by name and applies it,
 * and Snapshot reads the state out. A successful load must replace what the preset holds and clear
 * the history, while a refused one must leave state and history as they were. Spin-down must be
 * off before a load, or it is refused.
 */
#include "PresetTestSupport.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "editor/FactoryPresets.h"
#include "editor/PresetLoader.h"
#include "editor/PresetManager.h"
#include "processor/StateTree.h"
#include "support/ProcessorFixture.h"


namespace
{
using namespace PresetTestSupport;

// Stands for any edit in the history.
struct NoOpEdit final : juce::UndoableAction
{
    // Success makes the UndoManager keep the action; on false it would drop it and canUndo would
    // stay false.
    bool perform() override { return true; }
    bool undo() override { return true; }
};

void setParameter (juce::RangedAudioParameter* parameter, float value)
{
    // The setter takes 0 to 1, so the value is first converted from the parameter's own units.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every field a preset may carry, read out for comparison.
struct Snapshot
{
    // of() fills these fields by position, so their order must match its list.
    float speed, pitch, stretch;
    bool spinningDown, useReverb;
    int reverbType;
    bool disableGainReduction, disableLimiter;
    int originalKey;
    float originalTempo;
    bool isPresetDirty;
    juce::String presetName;
    int playbackMode;
    bool isReversed;
    int chopLengthId;
    float chopSmoothMs;
    int spindownEngine;
    // Part of the comparison, so a refused load may not even count up.
    int stateChangeCounter;

    static Snapshot of (const PluginProcessor& p)
    {
        return { render::floatParameter (p, HostParameter::speed)->get(), render::floatParameter (p, HostParameter::pitch)->get(), render::floatParameter (p, HostParameter::stretch)->get(), render::toggleParameter (p, HostParameter::spindown)->get(),
                 p.state().UseReverb.load(), p.state().ReverbType.load(), p.state().disableGainReduction.load(), p.state().disableLimiter.load(),
                 p.state().originalKey.load(), p.state().originalTempo.load(), p.state().isPresetDirty.load(), p.state().presetName.load(),
                 p.state().playbackMode.load(), p.state().isReversed.load(), p.state().chopLengthId.load(), p.state().chopSmoothMs.load(),
                 p.state().spindownEngine.load(), p.state().stateChangeCounter.load() };
    }

    auto tied() const
    {
        // A field missing here would go uncompared. The tuple holds references and must not
        // outlive the snapshot.
        return std::tie (speed, pitch, stretch, spinningDown, useReverb, reverbType, disableGainReduction, disableLimiter, originalKey,
                         originalTempo, isPresetDirty, presetName, playbackMode, isReversed, chopLengthId, chopSmoothMs, spindownEngine,
                         stateChangeCounter);
    }
    bool operator== (const Snapshot& other) const { return tied() == other.tied(); }
};

class PresetLoading : public testing::Test, public TestHost
{
protected:
    PresetLoading()
    {
        presets.refreshFactoryPresets (makeFactoryPresets());
        processor.addListener (&hostDisplay);
    }

    // The processor belongs to the base class and outlives hostDisplay, so it must let go of the
    // listener first.
    ~PresetLoading() override { processor.removeListener (&hostDisplay); }

    // Moves every field away from the factory preset and leaves an edit in the history.
    void edit()
    {
        // Spin-down stays untouched, since a load is refused while it is on.
        setParameter (render::floatParameter (processor, HostParameter::speed), -5.0f);
        setParameter (render::floatParameter (processor, HostParameter::pitch), 3.0f);
        setParameter (render::floatParameter (processor, HostParameter::stretch), 0.6f);
        TestAccess::sharedState (processor).UseReverb.store (true);
        TestAccess::sharedState (processor).ReverbType.store (2);
        TestAccess::sharedState (processor).disableGainReduction.store (true);
        TestAccess::sharedState (processor).disableLimiter.store (true);
        TestAccess::sharedState (processor).originalKey.store (7);
        TestAccess::sharedState (processor).originalTempo.store (93.5f);
        TestAccess::sharedState (processor).isPresetDirty.store (true);
        TestAccess::sharedState (processor).presetName.store ("Edited");
        TestAccess::sharedState (processor).playbackMode.store (4);
        TestAccess::sharedState (processor).isReversed.store (true);
        TestAccess::sharedState (processor).chopLengthId.store (2);
        TestAccess::sharedState (processor).chopSmoothMs.store (30.0f);
        TestAccess::sharedState (processor).spindownEngine.store (0);
        // The manager takes ownership of the action.
        undoManager.perform (new NoOpEdit());
    }

    // The tree a user preset is saved from: the whole state without key and original tempo.
    juce::ValueTree userPresetState() const
    {
        auto state = processor.createPluginStateTree();
        // A ValueTree is a handle on shared data, so removing children through internal changes
        // the tree that is returned.
        auto internal = state.getChildWithName (StateIds::InternalState);
        internal.removeChild (internal.getChildWithName ("OriginalTempoTree"), nullptr);
        internal.removeChild (internal.getChildWithName ("KeyTree"), nullptr);
        return state;
    }

    bool load (const juce::String& name) { return applyPresetFile (presets.findPresetFile (name), processor, undoManager); }

    // Members are built in this order and destroyed in reverse, so the preset home is there before
    // the manager and until after it is gone.
    ScopedPresetHome presetHome;
    PresetManager presets;
    juce::UndoManager undoManager;
    HostDisplayCounter hostDisplay;
};

TEST_F (PresetLoading, FactoryPresetResetsWhatItHoldsAndKeepsKeyTempoAndSpinDown)
{
    edit();
    const auto before = Snapshot::of (processor);
    // Cleared after edit(), so that only updates caused by the load are counted.
    hostDisplay.updates = 0;

    ASSERT_TRUE (load ("Default Preset"));

    const auto after = Snapshot::of (processor);
    EXPECT_EQ (after.speed, 0.0f);
    EXPECT_EQ (after.pitch, 0.0f);
    EXPECT_EQ (after.stretch, 1.0f);
    EXPECT_EQ (after.playbackMode, 1);
    EXPECT_FALSE (after.useReverb);
    EXPECT_EQ (after.reverbType, 1);
    EXPECT_FALSE (after.disableGainReduction);
    EXPECT_FALSE (after.disableLimiter);
    EXPECT_FALSE (after.isReversed);
    EXPECT_EQ (after.chopLengthId, 5);
    EXPECT_EQ (after.chopSmoothMs, 6.0f);
    EXPECT_EQ (after.spindownEngine, 1);
    EXPECT_EQ (after.presetName, "Unnamed Preset");
    EXPECT_FALSE (after.isPresetDirty);
    // edit() set 7 and 93.5, which must survive the load.
    EXPECT_EQ (after.originalKey, before.originalKey);
    EXPECT_EQ (after.originalTempo, before.originalTempo);
    EXPECT_FALSE (after.spinningDown);
    EXPECT_FALSE (undoManager.canUndo());
    // One load counts up twice, yet the host is told once.
    EXPECT_EQ (after.stateChangeCounter, before.stateChangeCounter + 2);
    EXPECT_EQ (hostDisplay.updates, 1);
}

TEST_F (PresetLoading, AUserPresetRestoresEverythingItHolds)
{
    edit();
    // Key 3 and tempo 140 are current at the save but left out of the tree, so they must not come
    // back below.
    TestAccess::sharedState (processor).originalKey.store (3);
    TestAccess::sharedState (processor).originalTempo.store (140.0f);
    ASSERT_EQ (presets.savePreset ("Mine", userPresetState(), PresetManager::userPresets), "");
    const auto saved = Snapshot::of (processor);

    // Moves the state off the saved values, so that the next load has something to restore.
    ASSERT_TRUE (load ("Default Preset"));
    TestAccess::sharedState (processor).originalKey.store (11);
    TestAccess::sharedState (processor).originalTempo.store (77.0f);
    undoManager.perform (new NoOpEdit());

    ASSERT_TRUE (load ("Mine"));
    // All else must return as saved, the dirty flag included. Key and tempo stay at 11 and 77, and
    // the counter is taken as it stands, since it goes on counting.
    auto expected = saved;
    expected.originalKey = 11;
    expected.originalTempo = 77.0f;
    expected.stateChangeCounter = processor.state().stateChangeCounter.load();
    EXPECT_TRUE (Snapshot::of (processor) == expected);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (PresetLoading, TheUserFolderWinsOverTheFactoryFolder)
{
    edit();
    auto mine = userPresetState();
    // The name inside the tree tells the two files apart, as both are looked up as Default Preset.
    internalLeaf (mine, "PresetTree").setProperty ("presetName", "From the user folder", nullptr);
    ASSERT_EQ (presets.savePreset ("Default Preset", mine, PresetManager::userPresets), "");

    ASSERT_TRUE (load ("Default Preset"));
    EXPECT_EQ (processor.state().presetName.load(), "From the user folder");
    // The speed from edit(), where the factory preset has 0, so more than the name came from the
    // user's file.
    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f);
}

TEST_F (PresetLoading, NothingChangesWhileSpinningDownOrForAFileThatIsNoPreset)
{
    // Right children under a wrong root, then the right root without InternalState: neither half
    // is enough.
    writeBytes (presetHome.userFolder().getChildFile ("Foreign.ltpreset"), "<OTHER><ParameterState/><InternalState/></OTHER>");
    writeBytes (presetHome.userFolder().getChildFile ("Half.ltpreset"), "<PLUGINSTATE><ParameterState/></PLUGINSTATE>");
    // The framework's reader never returned from the first and read past the end of the second.
    writeBytes (presetHome.userFolder().getChildFile ("Instruction.ltpreset"), "<PLUGINSTATE><?x?>b</PLUGINSTATE>");
    writeBytes (presetHome.userFolder().getChildFile ("Cut reference.ltpreset"), "<PLUGINSTATE>&#x");
    // Missing has no file, and the last two are not usable file names at all.
    juce::StringArray names { "Foreign", "Half", "Instruction", "Cut reference", "Missing", "", ".." };
    for (const auto kind : allHostileKinds)
    {
        // describe() gives both the file's name and the name to load, so a failure message shows
        // the kind.
        makeHostile (kind, presetHome.userFolder().getChildFile (juce::String (describe (kind)) + ".ltpreset"));
        names.add (describe (kind));
    }

    edit();
    // An endless load would never reach a check, so the watchdog spans the whole loop.
    const ScopedWatchdog watchdog ("loading files that are no presets");
    for (const auto& name : names)
    {
        const auto before = Snapshot::of (processor);
        hostDisplay.updates = 0;
        EXPECT_FALSE (load (name)) << name;
        EXPECT_TRUE (Snapshot::of (processor) == before) << name;
        EXPECT_TRUE (undoManager.canUndo()) << name;
        EXPECT_EQ (hostDisplay.updates, 0) << name;
    }

    setParameter (render::toggleParameter (processor, HostParameter::spindown), 1.0f);
    const auto spinning = Snapshot::of (processor);
    // This preset loads in other tests, so only the running spin-down can be the cause of the
    // refusal.
    EXPECT_FALSE (load ("Default Preset"));
    EXPECT_TRUE (Snapshot::of (processor) == spinning);
    EXPECT_TRUE (undoManager.canUndo());
}

TEST_F (PresetLoading, ASpinDownInThePresetIsIgnored)
{
    auto state = userPresetState();
    auto parameters = state.getChildWithName (StateIds::ParameterState);
    const juce::Identifier spindownTree (parameterInfo (HostParameter::spindown).tree);
    parameters.getChildWithName (spindownTree).setProperty (parameterInfo (HostParameter::spindown).property, true, nullptr);
    // Two spin-down children, both on, so ignoring just one of them would not pass.
    parameters.appendChild (parameters.getChildWithName (spindownTree).createCopy(), nullptr);
    ASSERT_EQ (presets.savePreset ("Spinning", state, PresetManager::userPresets), "");

    ASSERT_TRUE (load ("Spinning"));
    EXPECT_FALSE (render::toggleParameter (processor, HostParameter::spindown)->get());
}

TEST_F (PresetLoading, OutOfRangeModelValuesAreStoredAsRead)
{
    auto state = userPresetState();
    auto internal = state.getChildWithName (StateIds::InternalState);
    internal.getChildWithName ("PlaybackModeTree").setProperty ("playbackMode", 99, nullptr);
    internal.getChildWithName ("ChopTree").setProperty ("chopLengthId", -7, nullptr);
    // userPresetState() took the key out, so it is put back by hand. Unlike a preset without a
    // key, one that holds it does set it.
    auto key = makeVersionedTree ("KeyTree");
    key.setProperty ("originalKey", std::numeric_limits<int>::max(), nullptr);
    internal.appendChild (key, nullptr);
    ASSERT_EQ (presets.savePreset ("Odd", state, PresetManager::userPresets), "");

    ASSERT_TRUE (load ("Odd"));
    EXPECT_EQ (processor.state().playbackMode.load(), 99);
    EXPECT_EQ (processor.state().chopLengthId.load(), -7);
    EXPECT_EQ (processor.state().originalKey.load(), std::numeric_limits<int>::max());
}
} // namespace
