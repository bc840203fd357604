// Loads the built plug-in bundles through the framework's hosting classes and checks what a
// host sees: the description, the parameters, the accepted layouts, the program and tail
// answers, and that audio passes through.
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <thread>

namespace
{
enum class ParameterIdForm
{
    hashed,     // VST3: a 31-bit hash of our text identifier, in our index order
    uriSuffixed // LV2: "des:" + plug-in URI + ":" + identifier, in the order the host lists them
};

juce::String hostIdentifier (ParameterIdForm form, const juce::String& id)
{
    return form == ParameterIdForm::hashed ? juce::String (id.hashCode() & 0x7fffffff)
                                           : "des:" + juce::String (LV2_URI) + ":" + id;
}

struct BundleCase
{
    const char* formatName;
    const char* bundlePath;
    ParameterIdForm idForm;
    // What each format can carry differs: LV2 has no version in its description, declares its
    // ports statically (stereo only) and has no tail; VST3 lists programs only when there are
    // several.
    bool describesVersion;
    bool negotiatesMono;
    bool listsSingleProgram;
    bool reportsTail;
    // LV2 hands the latency over through a port written while audio runs; VST3 asks the
    // plug-in whenever it announces a change.
    bool reportsLatencyWithoutAudio;
    // The framework's LV2 host keeps parameter values it set out of the state it saves.
    bool savesHostParameterChanges;
};

std::ostream& operator<< (std::ostream& os, const BundleCase& c) { return os << c.formatName; }

class HostCheck : public ::testing::TestWithParam<BundleCase>
{
protected:
    void SetUp() override
    {
        formats.addDefaultFormats();
        auto* format = findFormat (GetParam().formatName);
        ASSERT_NE (format, nullptr);

        // LV2 plug-ins are found by URI once their folder has been searched.
        juce::String identifier = GetParam().bundlePath;
        if (format->getName() == "LV2")
        {
            const juce::File bundle (identifier);
            format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
            identifier = LV2_URI;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifier);
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << GetParam().bundlePath;
        description = *found[0];

        juce::String error;
        instance = formats.createPluginInstance (description, 44100.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    juce::AudioPluginFormat* findFormat (const juce::String& name)
    {
        for (auto* format : formats.getFormats())
            if (format->getName() == name)
                return format;
        return nullptr;
    }

    static juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (HostCheck, DescriptionNamesTheProductAndMaker)
{
    EXPECT_EQ (description.name, "Veltrune Lowtide");
    EXPECT_EQ (description.manufacturerName, "Quennel Audio");
    if (GetParam().describesVersion)
        EXPECT_EQ (description.version, "3.0.2");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "Veltrune Lowtide");
}

TEST_P (HostCheck, ExposesTheFourParametersInOrder)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float min, max, defaultValue;
    };
    const Expected expected[] = {
        { "Speed_speedSemitone", "Speed Semitone", -12.0f, 0.0f, 0.0f },
        { "Pitch_pitchSemitone", "Pitch Semitone", -12.0f, 12.0f, 0.0f },
        { "Spindown_isSpinningDown", "Spin Down", 0.0f, 1.0f, 0.0f },
        { "Stretch_stretchFactor", "Stretch Factor", 0.5f, 1.0f, 1.0f },
    };

    // Format wrappers may add a bypass control of their own; ours keep their order around it.
    juce::Array<juce::AudioProcessorParameter*> parameters;
    for (auto* p : instance->getParameters())
        if (p != instance->getBypassParameter())
            parameters.add (p);
    ASSERT_EQ (parameters.size(), 4);
    const auto form = GetParam().idForm;
    const auto find = [&] (int index) -> juce::AudioProcessorParameter* {
        if (form == ParameterIdForm::hashed)
            return parameters[index];
        for (auto* p : parameters)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID() == hostIdentifier (form, expected[index].id))
                    return p;
        return nullptr;
    };

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* p = find (i);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_TRUE (p->isAutomatable());
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), hostIdentifier (form, expected[i].id));

        const float span = expected[i].max - expected[i].min;
        EXPECT_NEAR (p->getDefaultValue(), (expected[i].defaultValue - expected[i].min) / span, 1.0e-5f);
        if (i == 2)
            continue; // the switch shows words, not numbers
        // The ends of the normalised range show the ends of the real range.
        EXPECT_NEAR (p->getText (0.0f, 32).getFloatValue(), expected[i].min, 1.0e-3f);
        EXPECT_NEAR (p->getText (1.0f, 32).getFloatValue(), expected[i].max, 1.0e-3f);
    }
}

TEST_P (HostCheck, AcceptsOnlyMatchingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        Set in, out;
        bool accepted;
    };
    const LayoutCase cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        // A disabled input is a bus deactivation in these formats, which a plug-in cannot refuse
        // through them; the processor's own answer for it is checked by the unit tests.
        { Set::createLCR(), Set::createLCR(), false },
    };
    for (const auto& c : cases)
    {
        if (c.in == Set::mono() && c.out == Set::mono() && ! GetParam().negotiatesMono)
            continue;
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted);
    }
}

TEST_P (HostCheck, AnswersProgramAndTailQueries)
{
    if (GetParam().listsSingleProgram)
    {
        EXPECT_EQ (instance->getNumPrograms(), 1);
        EXPECT_EQ (instance->getProgramName (0), "Default");
    }
    if (GetParam().reportsTail)
        EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 9000.0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_P (HostCheck, PassesAudioWhenTheHostGivesNoTransport)
{
    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    instance->prepareToPlay (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int block = 0; block < 50; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (block * 512 + i)));
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                energy += buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }
    }
    instance->releaseResources();
    EXPECT_GT (energy, 100.0); // a quarter-scale sine over 25,600 samples per channel carries ~1600
}

// Prepared at 44.1 kHz, the plug-in's latency is 5512 samples at speed 0 and 8158 at speed -12.
// A host must see a change at once, before it plays: it aligns the first playback with it.
TEST_P (HostCheck, ReportsTheLatencyOfNewSettingsWithoutProcessing)
{
    if (! GetParam().reportsLatencyWithoutAudio)
        GTEST_SKIP() << "this format reports latency only while audio runs";

    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    instance->prepareToPlay (44100.0, 512);
    // Reported from the plug-in's timer within tens of milliseconds; a loaded machine gets a
    // generous bound.
    const auto latencyAfterMessages = [&] (int expected)
    {
        dispatchMessagesUntil ([&] { return instance->getLatencySamples() == expected; });
        return instance->getLatencySamples();
    };
    EXPECT_EQ (latencyAfterMessages (5512), 5512);

    auto* speed = instance->getParameters()[0];
    speed->setValueNotifyingHost (0.0f); // -12 semitones
    EXPECT_EQ (latencyAfterMessages (8158), 8158) << "after a parameter change";

    juce::MemoryBlock slow;
    instance->getStateInformation (slow);
    speed->setValueNotifyingHost (1.0f);
    ASSERT_EQ (latencyAfterMessages (5512), 5512);
    instance->setStateInformation (slow.getData(), static_cast<int> (slow.getSize()));
    EXPECT_EQ (latencyAfterMessages (8158), 8158) << "after a restore";
    instance->releaseResources();
}

// Hosts save and restore from their own threads while the message thread runs the plug-in's
// timers and messages: every save must yield a state that restores, and the last restore wins.
TEST_P (HostCheck, SavesAndRestoresFromAWorkerThread)
{
    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    instance->prepareToPlay (44100.0, 512);
    auto* speed = instance->getParameters()[0];

    std::array<juce::MemoryBlock, 2> states;
    for (size_t i = 0; i < states.size(); ++i)
    {
        speed->setValueNotifyingHost (i == 0 ? 0.25f : 0.75f);
        ASSERT_TRUE (dispatchUntilTimersHaveRun (20, 50)) << "the message loop stalled";
        instance->getStateInformation (states[i]);
    }

    std::atomic<bool> done { false };
    std::atomic<int> emptySaves { 0 };
    std::thread worker ([&] {
        for (int round = 0; round < 200; ++round)
        {
            const auto& state = states[static_cast<size_t> (round % 2)];
            instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            instance->getStateInformation (saved);
            if (saved.isEmpty())
                ++emptySaves;
        }
        done = true;
    });
    dispatchMessagesUntil ([&] { return done.load(); }, 60000);
    worker.join();
    ASSERT_TRUE (done);
    EXPECT_EQ (emptySaves.load(), 0);

    // The last restore was the second state: once its deferred part has run, the plug-in saves
    // exactly what it was given.
    ASSERT_TRUE (dispatchPostedMessages()) << "the message loop stalled";
    juce::MemoryBlock finalState;
    instance->getStateInformation (finalState);
    EXPECT_EQ (finalState, states[1]);
    // Where the two states are the same, only the threads are exercised.
    if (GetParam().savesHostParameterChanges)
        EXPECT_NE (states[0], states[1]) << "the premise: the two states differ";
    instance->releaseResources();
}

TEST_P (HostCheck, OpensItsOwnEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Shown in a window of its own, as a host shows it. The window goes with the editor, which
    // first takes the plug-in's view out of it, as hosts do.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (dispatchUntilFastTimersHaveRun (200)) << "the editor's timers never ran";

    EXPECT_EQ (editor->getWidth(), 742);
    EXPECT_EQ (editor->getHeight(), 446);
}

INSTANTIATE_TEST_SUITE_P (Bundles, HostCheck,
                          ::testing::Values (BundleCase { "VST3", VST3_BUNDLE, ParameterIdForm::hashed, true, true, false, true, true, true },
                                             BundleCase { "LV2", LV2_BUNDLE, ParameterIdForm::uriSuffixed, false, false, true, false, false, false }),
                          [] (const auto& info) { return std::string (info.param.formatName); });
} // namespace
