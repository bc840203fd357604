/*
 * Builds the plugin's debug report for processors in various states and checks its text: the
 * frame, the order of the labels and the value on each line. The report is read back by label, and
 * because some labels occur in both the processor and the manager section, a lookup can start from
 * a section heading. Most states are made by storing straight into the processor's shared state,
 * while the engine's own figures need a test host that prepares the processor and runs blocks. The
 * settings folder has to be redirected before a processor is constructed, which the fixtures
 * ensure through their order of construction.
 */
#include "ServicesTestSupport.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "infobar/BuildDate.h"
#include "infobar/DiagnosticsReport.h"
#include "platform/SystemInfo.h"
#include "processor/PluginProcessor.h"
#include "services/HiddenText.h"
#include "services/SettingsManager.h"
#include "support/ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
// The value of the first "\n<label>: " line at or after `from`, without the line break.
juce::String valueOf (const juce::String& report, const juce::String& label, const juce::String& from = {})
{
    // A marker that isn't found gives -1, which the check below turns into a missing result.
    // Without that check the search could run from the top and return a line of the wrong section.
    const auto start = from.isEmpty() ? 0 : report.indexOf (from);
    // The line break and the colon pin the whole label, so "Spindown" doesn't match the "Spindown
    // Engine" line.
    const auto at = report.indexOf (start, "\n" + label + ": ");
    // The placeholder names the label, so a failed comparison shows which line was absent.
    if (start < 0 || at < 0)
        return "<missing " + label + ">";
    // The 3 covers the leading line break, the colon and the space: for "RAM" the value starts 6
    // characters after the match.
    return report.substring (at + label.length() + 3).upToFirstOccurrenceOf ("\n", false, false);
}

juce::String managerValueOf (const juce::String& report, const juce::String& label)
{
    // "Sample Rate" and "Reverb" stand in both sections; starting at the heading skips the
    // processor's lines.
    return valueOf (report, label, "\n-- Manager --");
}

struct Line
{
    // A plain pointer is enough for the literal labels, but many values are computed at run time
    // and have to be owned.
    const char* label;
    juce::String value;
};

// Checks the processor section's lines of a report against a table.
void expectLines (const juce::String& report, std::initializer_list<Line> lines)
{
    // With no marker the first match wins, which for a label in both sections is the processor's
    // line.
    for (const auto& line : lines)
        EXPECT_EQ (valueOf (report, line.label), line.value) << line.label;
}

// Every processor of these tests keeps its settings file in a folder of its own.
class DiagnosticsReportTest : public testing::Test
{
protected:
    // Has to stay declared before the variable below, whose initialiser reads this folder's path.
    // Destruction runs the other way round, so the folder outlives the variable.
    const ServicesTestSupport::TemporaryFolder config;
    const ServicesTestSupport::ScopedEnvironmentVariable xdgConfig { "XDG_CONFIG_HOME",
                                                                     config.folder.getFullPathName().toStdString() };
};

class ReportOfAFreshProcessor : public DiagnosticsReportTest
{
protected:
    // Base class members are built first, so the settings path is already redirected when this
    // processor is constructed.
    PluginProcessor processor;
};

TEST_F (ReportOfAFreshProcessor, HasItsFixedFrame)
{
    const auto report = buildDebugInfo (processor);
    EXPECT_TRUE (report.startsWith ("Debug Info: \n\n-- Processor --\nBuilt: ")) << report;
    EXPECT_TRUE (report.endsWith ("\n\n-- Debug Log --\nNo log data available.")) << report;
    EXPECT_TRUE (report.contains ("\nHost Last Jump: 0 samples\n-- Manager --\nSample Rate: ")) << "one line break before the manager";
    // 83 line breaks make 84 lines: 78 with labels, three section headings, the log text and two
    // blank lines. Adding a line to the report means changing this number as well as the label
    // list below.
    EXPECT_EQ (report.retainCharacters ("\n").length(), 83);
    // Also rules out a line that changes by itself from call to call, such as a running clock.
    EXPECT_EQ (buildDebugInfo (processor), report) << "nothing changes between two calls";
}

TEST_F (ReportOfAFreshProcessor, LabelsInTheirOrder)
{
    juce::StringArray labels;
    // Headings, blank lines and the log text contain no colon followed by a space, so they drop
    // out. Cutting at the first one keeps a value with its own colon from altering the label.
    for (const auto& line : juce::StringArray::fromLines (buildDebugInfo (processor)))
        if (line.contains (": "))
            labels.add (line.upToFirstOccurrenceOf (": ", false, false));

    // Order matters beyond looks: "Sample Rate" and "Reverb" appear twice, and lookups without a
    // marker depend on the processor's lines coming first.
    const juce::StringArray expected {
        "Debug Info", "Built", "Application", "Version", "Format", "OS", "DAW", "Channel Layout", "Sample Rate",
        "Prepare To Play Samples Per Block", "Current Samples In Block", "Max Samples Per Block", "Input Channels",
        "Output Channels", "Processor", "Architecture", "RAM", "JUCE", "C++ Standard", "Build Type", "Fast Math",
        "NaN Detected", "Build Date", "Build Time", "Instance", "Product", "Buy Page UTM Source", "Buy Page UTM Medium",
        "SpeedSemitone", "PitchSemitone", "StretchFactor", "Spindown", "Spindown Engine", "Spindown Engine Active",
        "Spindown Phase", "Spindown Rate", "Spindown Lag", "Spindown History Capacity", "Spindown Oversized Blocks",
        "Reverb", "Gain Reduction", "Hard Limiter", "Original Key", "Original Tempo", "Preset", "Playback Mode",
        "Reverse", "Reverse Feature", "Chop Length", "Chop Smooth", "Chop Grid Source", "Chop Live Window",
        "Chop Crossfade", "Chop Reanchor Delay", "Chop Reanchor Keep", "Chop Content Lag", "Chop Pending Reanchors",
        "Reverse Fallback Last Block", "Capture Buffer Capacity", "Reported Latency", "Forward Fade Remaining",
        "Seconds Behind Live", "Backlog Segments", "Host Sample Position", "Host Quarter Note Position",
        "Host Bar Start Quarter Note", "Host Bar Count", "Host Tempo", "Host Time Signature", "Host Last Jump",
        "Sample Rate", "Message Thread Queue Pending", "Num Channels (Input)", "minMinutes", "maxMinutes",
        "maxSlowSemitone", "Reverb", "Is Spinning Down"
    };
    EXPECT_EQ (labels, expected);
}

TEST_F (ReportOfAFreshProcessor, BuildAndMachine)
{
    // The id is read back through a separate settings manager, so the report is compared with what
    // was stored rather than with a fixed text.
    const auto instance = SettingsManager().getValue (HiddenText::instanceIdKey());
    ASSERT_TRUE (instance.isNotEmpty()) << "the processor stored one";

    // Values that depend on the machine or the build are taken from the same sources at run time;
    // the literals hold for this build only. The memory size is shifted right by 20 bits, which
    // gives whole mebibytes rounded down, so 8589934592 bytes read as 8192 MB. 202002 is the value
    // of __cplusplus for C++20.
    expectLines (buildDebugInfo (processor), {
        { "Built", getRelativeBuildDate() },
        { "Application", "Veltrune Lowtide" },
        { "Version", HiddenText::pluginVersion() },
        { "Format", "Unknown Format" }, // no wrapper made this processor
        { "OS", juce::SystemStats::getOperatingSystemName() },
        { "DAW", "Unknown" },
        { "Channel Layout", "Stereo" },
        { "Sample Rate", "44100" },
        { "Input Channels", "2" },
        { "Processor", juce::SystemStats::getCpuVendor() },
        { "Architecture", "64" },
        { "RAM", juce::String (static_cast<juce::int64> (SystemInfo::installedMemoryBytes() >> 20)) + " MB" },
        { "JUCE", "v7.0.5" },
        { "C++ Standard", "202002" },
        { "Build Type", "Release" }, // this build defines NDEBUG
        { "Fast Math", "No" },
        { "NaN Detected", "isnan Yes, !isfinite Yes, x != x Yes" },
        { "Build Date", buildDateText },
        { "Build Time", buildTimeText },
        { "Instance", instance },
        { "Product", HiddenText::productId() },
        { "Buy Page UTM Source", HiddenText::utmSource() },
        { "Buy Page UTM Medium", HiddenText::utmMedium() },
    });
    // Ties the test to Linux, where the settings folder can be moved with an XDG variable.
    EXPECT_TRUE (juce::SystemStats::getOperatingSystemName().startsWith ("Linux"));
}

TEST_F (ReportOfAFreshProcessor, EngineBeforeItsFirstUpdate)
{
    const auto report = buildDebugInfo (processor);
    // Nothing has been prepared yet, so the buffers report no capacity and the spindown has no
    // phase to name. The rate still reads 1.0000, not zero.
    expectLines (report, {
        { "Spindown Phase", "Not Built" },
        { "Spindown Rate", "1.0000" },
        { "Spindown Lag", "0 samples" },
        { "Spindown History Capacity", "0 samples" },
        { "Spindown Oversized Blocks", "0" },
        { "Capture Buffer Capacity", "0.0 seconds" },
        { "Reverse Fallback Last Block", "0 samples" },
        { "Seconds Behind Live", "0.00 seconds" },
        { "Chop Live Window", "0.0 samples" },
    });
    // The manager's rate stays 0 until the host prepares the processor, although the processor
    // section already shows 44100.
    EXPECT_EQ (managerValueOf (report, "Sample Rate"), "0");
    EXPECT_EQ (managerValueOf (report, "Message Thread Queue Pending"), "0");
    EXPECT_EQ (managerValueOf (report, "minMinutes"), "2");
    EXPECT_EQ (managerValueOf (report, "maxMinutes"), "16");
    EXPECT_EQ (managerValueOf (report, "maxSlowSemitone"), "-12");
    EXPECT_TRUE (report.contains ("\nReverb: Off\nIs Spinning Down: Off\n\n-- Debug Log --"));
}

TEST_F (ReportOfAFreshProcessor, HostTransportNotReported)
{
    const auto report = buildDebugInfo (processor);
    // The sample position always has a number to show, so its text says where the number comes
    // from instead of "not reported".
    EXPECT_EQ (valueOf (report, "Host Sample Position"), "0 (free running, host reports none)");
    for (const auto* label : { "Host Quarter Note Position", "Host Bar Start Quarter Note", "Host Bar Count", "Host Tempo" })
        EXPECT_EQ (valueOf (report, label), "not reported") << label;
    // The time signature falls back to 4/4 rather than being marked as absent.
    EXPECT_EQ (valueOf (report, "Host Time Signature"), "4/4");
}

TEST_F (ReportOfAFreshProcessor, HostTransportAsReported)
{
    // Most transport values come with a flag that says the host supplied them, and both have to be
    // set for the number to appear. The time signature and the last jump have no such flag here. A
    // round million prints as 1e+06 because this line uses the plain number form, as does the bar
    // count.
    TestAccess::sharedState (processor).hostSamplePosition.store (1000000.0);
    TestAccess::sharedState (processor).hasHostSamplePosition.store (true);
    // 17 / 3 is 5.6666..., so the sixth decimal rounds up to 7.
    TestAccess::sharedState (processor).hostPpqPosition.store (17.0 / 3.0);
    TestAccess::sharedState (processor).hasHostPpqPosition.store (true);
    // Scaling this by a million goes far beyond 2^53, so the line falls back to exponent form
    // instead of printing 301 digits.
    TestAccess::sharedState (processor).hostBarStartPpq.store (1.0e300); // a hostile host
    TestAccess::sharedState (processor).hasHostBarStartPpq.store (true);
    TestAccess::sharedState (processor).hostBarCount.store (2500000.0);
    TestAccess::sharedState (processor).hasHostBarCount.store (true);
    // 128.0625 is exact in binary, and three decimals scale it to 128062.5, a true tie.
    TestAccess::sharedState (processor).hostBpm.store (128.0625);
    TestAccess::sharedState (processor).hasHostBpm.store (true);
    TestAccess::sharedState (processor).hostTimeSignatureNumerator.store (7);
    TestAccess::sharedState (processor).hostTimeSignatureDenominator.store (8);
    TestAccess::sharedState (processor).hostLastJumpSamples.store (-4410.0);

    const auto report = buildDebugInfo (processor);
    expectLines (report, {
        { "Host Sample Position", "1e+06" },
        { "Host Quarter Note Position", "5.666667" },
        { "Host Bar Start Quarter Note", "1e+300" },
        { "Host Bar Count", "2.5e+06" },
        { "Host Tempo", "128.063" }, // an exact half rounds up
        { "Host Time Signature", "7/8" },
        { "Host Last Jump", "-4410 samples" },
    });
}

TEST_F (ReportOfAFreshProcessor, ModelSettings)
{
    // Each case changes one setting and names the one line that should show it.
    struct Case
    {
        std::function<void (PluginProcessor&)> set;
        const char* label;
        const char* expected;
    };
    // Several cases pin fallbacks: a chop length of -1 reads "1 Bar" and a playback mode of 7
    // reads "Simple". The smoothing names cover ranges, not single values, as 6 and 23 are both
    // "Default", while 3.5 is "Off" and 30 is "High". NaN has to land on "Off" and still print.
    // "Reverb" is looked up without a marker, so it is the processor's line with the type in
    // brackets, not the manager's plain On or Off.
    const Case cases[] = {
        { [] (auto& p) { TestAccess::sharedState (p).chopLengthId.store (9); }, "Chop Length", "1 Bar" },
        { [] (auto& p) { TestAccess::sharedState (p).chopLengthId.store (-1); }, "Chop Length", "1 Bar" },
        { [] (auto& p) { TestAccess::sharedState (p).chopLengthId.store (1); }, "Chop Length", "1/8T" },
        { [] (auto& p) { TestAccess::sharedState (p).chopSmoothMs.store (3.5f); }, "Chop Smooth", "3.50 ms (Off)" },
        { [] (auto& p) { TestAccess::sharedState (p).chopSmoothMs.store (23.0f); }, "Chop Smooth", "23.00 ms (Default)" },
        { [] (auto& p) { TestAccess::sharedState (p).chopSmoothMs.store (30.0f); }, "Chop Smooth", "30.00 ms (High)" },
        { [] (auto& p) { TestAccess::sharedState (p).chopSmoothMs.store (6.0f); }, "Chop Smooth", "6.00 ms (Default)" },
        { [] (auto& p) { TestAccess::sharedState (p).chopSmoothMs.store (std::numeric_limits<float>::quiet_NaN()); }, "Chop Smooth", "nan ms (Off)" },
        { [] (auto& p) { TestAccess::sharedState (p).UseReverb.store (false); TestAccess::sharedState (p).ReverbType.store (0); }, "Reverb", "Off ()" },
        { [] (auto& p) { TestAccess::sharedState (p).UseReverb.store (true); TestAccess::sharedState (p).ReverbType.store (2); }, "Reverb", "On (Parallel)" },
        { [] (auto& p) { TestAccess::sharedState (p).disableGainReduction.store (true); }, "Gain Reduction", "Disabled" },
        { [] (auto& p) { TestAccess::sharedState (p).disableLimiter.store (true); }, "Hard Limiter", "Disabled" },
        { [] (auto& p) { TestAccess::sharedState (p).originalTempo.store (93.25f); }, "Original Tempo", "93.25" },
        { [] (auto& p) { TestAccess::sharedState (p).originalKey.store (-3); }, "Original Key", "-3" },
        { [] (auto& p) { TestAccess::sharedState (p).playbackMode.store (4); }, "Playback Mode", "Chop" },
        { [] (auto& p) { TestAccess::sharedState (p).playbackMode.store (7); }, "Playback Mode", "Simple" },
        { [] (auto& p) { TestAccess::sharedState (p).isReversed.store (true); }, "Reverse", "On" },
        { [] (auto& p) { TestAccess::sharedState (p).spindownEngine.store (0); }, "Spindown Engine", "Varispeed" },
        { [] (auto& p) { TestAccess::sharedState (p).isPresetDirty.store (true); TestAccess::sharedState (p).presetName.store ("Late Night"); }, "Preset", "Late Night (Dirty: Yes)" },
        { [] (auto& p) { *render::floatParameter (p, HostParameter::speed) = -7.5f; }, "SpeedSemitone", "-7.5" },
        { [] (auto& p) { *render::toggleParameter (p, HostParameter::spindown) = true; }, "Spindown", "On" },
        { [] (auto& p) { TestAccess::sharedState (p).secondsBehindLive.store (0.125f); }, "Seconds Behind Live", "0.13 seconds" },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps one case's stored values out of the next; the
        // fixture's own processor is not used here.
        PluginProcessor fresh;
        c.set (fresh);
        EXPECT_EQ (valueOf (buildDebugInfo (fresh), c.label), c.expected) << c.label;
    }
}

TEST_F (DiagnosticsReportTest, EngineOnceItRuns)
{
    TestHost host;
    // Engine and mode are chosen before the host prepares, so the first block already runs with
    // them.
    TestAccess::sharedState (host.processor).spindownEngine.store (0);
    TestAccess::sharedState (host.processor).playbackMode.store (4);
    host.prepare (44100.0, 512);
    // The grid source and the live window checked below depend on a host that is playing and
    // reporting its bars.
    host.playHead->setPlaying (true);
    for (int block = 0; block < 4; ++block)
        host.runBlock();

    const auto report = buildDebugInfo (host.processor);
    // At 120 BPM a quarter note lasts 0.5 s, so a 4/4 bar is 2 s, or 88200 samples at 44100 Hz.
    // The phase is now "Idle" where the processor that never ran says "Not Built". The capture
    // buffer still has no capacity, as reverse was not switched on.
    expectLines (report, {
        { "Spindown Engine", "Varispeed" },
        { "Spindown Engine Active", "Varispeed" },
        { "Spindown Phase", "Idle" },
        { "Spindown Rate", "1.0000" },
        { "Chop Grid Source", "Host bar grid" },
        { "Chop Live Window", "88200.0 samples" }, // one bar at 120 BPM
        { "Reverse Fallback Last Block", "0 samples" },
        { "Capture Buffer Capacity", "0.0 seconds" },
        { "Host Time Signature", "4/4" },
        { "Current Samples In Block", "512" },
    });
    // Only the fact that the history now exists is checked, not its size.
    EXPECT_NE (valueOf (report, "Spindown History Capacity"), "0 samples");
    EXPECT_EQ (managerValueOf (report, "Sample Rate"), "44100");
    EXPECT_EQ (managerValueOf (report, "Num Channels (Input)"), "2");

    // The report shows the state the engine published, so another block has to run after the
    // switch. The phase line then names the STFT engine instead of a varispeed phase.
    TestAccess::sharedState (host.processor).spindownEngine.store (1);
    host.runBlock();
    EXPECT_EQ (valueOf (buildDebugInfo (host.processor), "Spindown Phase"), "STFT engine");
    EXPECT_EQ (valueOf (buildDebugInfo (host.processor), "Spindown Lag"), "0 samples");
}

TEST_F (DiagnosticsReportTest, FormatOfTheWrapper)
{
    using juce::AudioProcessor;
    struct Case
    {
        AudioProcessor::WrapperType type;
        const char* name;
    };
    // The last two types have no name of their own in the report, so they share the text for a
    // processor made without a wrapper.
    for (const auto& c : { Case { AudioProcessor::wrapperType_VST3, "VST3" }, Case { AudioProcessor::wrapperType_LV2, "LV2" },
                           Case { AudioProcessor::wrapperType_Standalone, "Standalone" },
                           Case { AudioProcessor::wrapperType_AudioUnitv3, "Unknown Format" },
                           Case { AudioProcessor::wrapperType_Undefined, "Unknown Format" } })
    {
        // JUCE reads this setting in the AudioProcessor constructor, so it has to be made before
        // the processor is created; setting it afterwards would have no effect on that object.
        AudioProcessor::setTypeOfNextNewPlugin (c.type);
        PluginProcessor processor;
        EXPECT_EQ (valueOf (buildDebugInfo (processor), "Format"), c.name);
    }
    // The setting outlives this test, and other tests here expect "Unknown Format" from a
    // processor made without a wrapper.
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);
}

// A host that leaves the processor without inputs.
class ProcessorWithoutInputs : public PluginProcessor
{
public:
    ProcessorWithoutInputs()
    {
        BusesLayout layout;
        // The input bus stays in the layout but is disabled and so has no channels, which keeps
        // the number of buses as it was.
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // The base constructor has finished by now, so the virtual layout check reaches the
        // override below. The member's default of false is applied before this body runs and
        // doesn't overwrite the result.
        accepted = setBusesLayout (layout);
    }

    // Accepts every layout, so the test doesn't depend on what the plugin itself would allow.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    bool accepted = false;
};

TEST_F (DiagnosticsReportTest, ProcessorWithoutInputs)
{
    ProcessorWithoutInputs processor;
    // If the layout were refused, the processor would keep its inputs and the lines below would
    // describe the wrong case.
    ASSERT_TRUE (processor.accepted);
    const auto report = buildDebugInfo (processor);
    expectLines (report, {
        { "Channel Layout", "Unknown Channel Layout" },
        { "Input Channels", "0" },
        { "Output Channels", "2" },
    });
}

TEST_F (DiagnosticsReportTest, ReadsWithoutChangingTheState)
{
    PluginProcessor processor;
    // Stored before the snapshot, so the comparison starts from a mode chosen by the test and this
    // write is not counted as a change.
    TestAccess::sharedState (processor).playbackMode.store (4);
    const auto before = processor.createPluginStateTree().toXmlString();
    const auto counter = processor.state().stateChangeCounter.load();
    buildDebugInfo (processor);
    // Both the saved form and the change counter have to stay as they were; the counter can reveal
    // a change that the saved text doesn't contain.
    EXPECT_EQ (processor.createPluginStateTree().toXmlString(), before);
    EXPECT_EQ (processor.state().stateChangeCounter.load(), counter);
}
} // namespace
