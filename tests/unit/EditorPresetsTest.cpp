// Presets as the editor meets them: the factory folder's upkeep when the editor opens, and
// loadPreset.
#include "PresetTestSupport.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/EditorFixture.h"
#include "support/RealtimeGuard.h"

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace
{
using namespace PresetTestSupport;

// The tests place real files in the preset folders, act through the editor and read the result
// from the processor's state, its parameters and the undo history.
class EditorPresets : public EditorFixture
{
protected:
    // The processor belongs to the base class and outlives hostDisplay, so the listener has to be
    // taken off before this part of the object goes. For tests that never added it, JUCE ignores
    // the removal.
    ~EditorPresets() override { processor.removeListener (&hostDisplay); }

    static juce::File userFolder() { return HiddenText::presetRootFolder().getChildFile ("User Presets"); }
    static juce::File defaultFile (const juce::String& name) { return HiddenText::presetRootFolder().getChildFile ("Default Presets/" + name + ".ltpreset"); }

    // Identifies the file on disk rather than its contents, so that a file replaced by a new one
    // with the same text can be told apart. Returns 0 when the file can't be examined, for example
    // because it is missing.
    static ino_t inodeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    // Edits through the editor, leaving steps in the history, plus the fields presets leave alone.
    void edit()
    {
        editor->changeParameter (HostParameter::speed, false, true, -5.0f);
        editor->changeParameter (HostParameter::pitch, false, true, 3.0f);
        editor->changeParameter (HostParameter::stretch, false, true, 0.6f);
        editor->changePlaybackMode (PlaybackMode::chop);
        editor->toggleHardLimiter();
        // These fields are written straight into the shared state, so they leave no step in the
        // history. Loading the factory preset resets the reverb and the chop length, while the key
        // and the tempo keep the values given here.
        TestAccess::sharedState (processor).UseReverb.store (true);
        TestAccess::sharedState (processor).chopLengthId.store (2);
        TestAccess::sharedState (processor).originalKey.store (7);
        TestAccess::sharedState (processor).originalTempo.store (93.5f);
    }

    void countHostDisplays()
    {
        // Called after edit(), so that only the notifications of the load under test are counted.
        processor.addListener (&hostDisplay);
        hostDisplay.updates = 0;
    }

    const juce::String running { JucePlugin_VersionString };
    HostDisplayCounter hostDisplay;
};

TEST_F (EditorPresets, OpeningKeepsTheFactoryFolderMatchedToTheRunningVersion)
{
    // Three fates are set up: a factory preset with another version's stamp is rewritten with the
    // running version, a stamped file that is no longer a factory preset is deleted, and a file
    // without a stamp is left alone.
    writeBytes (defaultFile ("Default Preset"), presetText ("2.0.0"));
    writeBytes (defaultFile ("Old Factory"), presetText ("1.0.0"));
    writeBytes (defaultFile ("Unstamped"), presetText());
    for (const auto kind : allHostileKinds)
        makeHostile (kind, defaultFile (describe (kind)));

    {
        // Opening a pipe for reading can block for good when nobody writes to it. The watchdog
        // covers just this block, so a hang is reported as a failure of the opening.
        const ScopedWatchdog watchdog ("opening the editor beside hostile factory files");
        openEditor();
    }

    EXPECT_EQ (PresetManager::readPluginVersion (defaultFile ("Default Preset")), running);
    EXPECT_FALSE (defaultFile ("Old Factory").exists());
    EXPECT_TRUE (defaultFile ("Unstamped").existsAsFile());
    // Asks for exists() and not existsAsFile(), because a hostile entry need not be a regular
    // file. Whatever it is, the upkeep must leave it in place.
    for (const auto kind : allHostileKinds)
        EXPECT_TRUE (defaultFile (describe (kind)).exists()) << describe (kind);
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (TestAccess::presetManager (*editor).getPresetNames (PresetManager::defaultPresets).contains ("Default Preset"));

    // The file now carries the running version, so the second opening has no reason to touch it.
    // Its inode shows whether a new file took its place.
    const auto written = inodeOf (defaultFile ("Default Preset"));
    editor.reset();
    openEditor();
    EXPECT_EQ (inodeOf (defaultFile ("Default Preset")), written) << "a current factory file is not rewritten";
}

TEST_F (EditorPresets, LoadingTheFactoryPresetResetsWhatItHoldsAndEmptiesTheHistory)
{
    openEditor();
    edit();
    // The history must hold something first, or finding it empty after the load would prove
    // nothing.
    ASSERT_TRUE (TestAccess::undoManager (*editor).canUndo());
    const int counter = processor.state().stateChangeCounter.load();
    countHostDisplays();

    editor->loadPreset ("Default Preset");

    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_EQ (render::floatParameter (processor, HostParameter::pitch)->get(), 0.0f);
    EXPECT_EQ (render::floatParameter (processor, HostParameter::stretch)->get(), 1.0f);
    EXPECT_EQ (processor.state().playbackMode.load(), PlaybackMode::simple);
    EXPECT_FALSE (processor.state().UseReverb.load());
    EXPECT_FALSE (processor.state().disableLimiter.load());
    EXPECT_EQ (processor.state().chopLengthId.load(), 5);
    EXPECT_EQ (processor.state().chopSmoothMs.load(), 6.0f);
    // The name comes from the preset's stored state and not from the name passed to loadPreset(),
    // so it is not "Default Preset".
    EXPECT_EQ (processor.state().presetName.load(), "Unnamed Preset");
    EXPECT_FALSE (processor.state().isPresetDirty.load());
    // The key and the tempo still have the values that edit() gave them.
    EXPECT_EQ (processor.state().originalKey.load(), 7);
    EXPECT_EQ (processor.state().originalTempo.load(), 93.5f);
    EXPECT_FALSE (render::toggleParameter (processor, HostParameter::spindown)->get());
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    // One load moves the counter by exactly two, while the host is told to refresh its display
    // only once.
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter + 2);
    EXPECT_EQ (hostDisplay.updates, 1);
}

TEST_F (EditorPresets, NothingLoadsWhileSpinningDownOrFromAFileThatIsNoPreset)
{
    openEditor();
    // Well-formed XML with the expected children but a foreign root element, so it has to be
    // turned down for the root's name alone.
    writeBytes (userFolder().getChildFile ("Foreign.ltpreset"), "<OTHER><ParameterState/><InternalState/></OTHER>");
    makeHostile (Hostile::brokenXml, userFolder().getChildFile ("Broken.ltpreset"));
    makeHostile (Hostile::fifo, userFolder().getChildFile ("Pipe.ltpreset"));
    edit();
    const int counter = processor.state().stateChangeCounter.load();
    countHostDisplays();

    {
        const ScopedWatchdog watchdog ("loading files that are no presets");
        // "Missing" has no file at all. These four are tried before the spindown starts, so it is
        // the files that stop them and not the spindown.
        for (const auto* name : { "Missing", "Broken", "Pipe", "Foreign" })
            editor->loadPreset (name);
    }
    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f);
    // This preset loads in the test above, so here only the running spindown can hold it back.
    editor->loadPreset ("Default Preset");

    // The values from edit() are all still in place. The unchanged counter and the absent display
    // update show that no load was even partly applied.
    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f);
    EXPECT_EQ (processor.state().playbackMode.load(), PlaybackMode::chop);
    EXPECT_TRUE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
    EXPECT_EQ (hostDisplay.updates, 0);
}

TEST_F (EditorPresets, OutOfRangeValuesLoadAsStoredAndTheKeyTextsStayValid)
{
    openEditor();
    // Starts from a complete, valid state and spoils three fields, so the file itself stays a
    // proper preset and only its values are out of range.
    auto state = processor.createPluginStateTree();
    internalLeaf (state, "PlaybackModeTree").setProperty ("playbackMode", 99, nullptr);
    internalLeaf (state, "ChopTree").setProperty ("chopLengthId", -7, nullptr);
    internalLeaf (state, "KeyTree").setProperty ("originalKey", std::numeric_limits<int32_t>::max(), nullptr);
    // savePreset() returns an error text, and an empty one means success.
    ASSERT_EQ (TestAccess::presetManager (*editor).savePreset ("Odd", state, PresetManager::userPresets), "");

    editor->loadPreset ("Odd");
    tick();

    EXPECT_EQ (processor.state().playbackMode.load(), 99);
    EXPECT_EQ (processor.state().chopLengthId.load(), -7);
    EXPECT_EQ (processor.state().originalKey.load(), std::numeric_limits<int32_t>::max());
    // Keys wrap around every 12 semitones with C at 0. 2147483647 leaves a remainder of 7, which
    // is G. Pitch and speed are at 0, so the current key reads the same.
    EXPECT_EQ (editor->getOriginalKeyName(), "G");
    EXPECT_EQ (editor->getCurrentKeyText(), "G");
}

// Loads through the editor while the audio thread keeps processing: the audio thread must
// neither lock nor allocate, and the output must stay finite through every switch.
TEST_F (EditorPresets, LoadingWhileAudioRunsKeepsTheAudioThreadRealtimeSafe)
{
    openEditor();
    // The preset saved as "Slow" differs from the factory one in speed, mode and chop length, so
    // each switch in the loop below changes what the audio thread has to do.
    editor->changeParameter (HostParameter::speed, false, true, -7.0f);
    editor->changePlaybackMode (PlaybackMode::stretch);
    TestAccess::sharedState (processor).chopLengthId.store (2);
    ASSERT_EQ (TestAccess::presetManager (*editor).savePreset ("Slow", processor.createPluginStateTree(), PresetManager::userPresets), "");
    editor->loadPreset ("Default Preset");

    // Prepared here, before the audio thread exists, so that the setup's own allocations stay out
    // of that thread's counts.
    host.prepare (44100.0, 256);
    std::atomic<bool> loading { true };
    std::atomic<size_t> allocations { 0 }, locks { 0 };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&] {
        // Created inside the thread it is to watch. The counts are copied out at the end, while
        // the guard still exists.
        RealtimeGuard guard;
        auto& buffer = host.buffer;
        while (loading.load() || blocks.load() < 10)
        {
            host.runSineBlock();
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        allFinite.store (false);
            blocks.fetch_add (1);
        }
        allocations.store (guard.allocations());
        locks.store (guard.locks());
    });

    bool userPresetSeen = false;
    for (int i = 0; i < 200; ++i)
    {
        // Read before the load, so the wait below ends only when another block has been finished
        // since.
        const int blocksBefore = blocks.load();
        // Even rounds load "Slow" and odd ones the factory preset. The last round is 199, so the
        // run ends on the factory preset and its speed of 0.
        editor->loadPreset (i % 2 == 0 ? "Slow" : "Default Preset");
        // Proves that "Slow" really took effect at least once. If its loads failed silently, the
        // other checks would still pass.
        userPresetSeen = userPresetSeen || processor.state().playbackMode.load() == PlaybackMode::stretch;
        // Let the audio thread run with each state at least once.
        while (blocks.load() == blocksBefore)
            std::this_thread::yield();
    }
    // The audio thread stores its counts only on leaving its loop, so it has to be told to stop
    // and then joined before they are read.
    loading.store (false);
    audio.join();

    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (locks.load(), 0u);
    EXPECT_TRUE (allFinite.load());
    EXPECT_TRUE (userPresetSeen);
    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f) << "the factory preset was loaded last";
}
} // namespace
