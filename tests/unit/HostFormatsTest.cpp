#include "support/ProcessorFixture.h"
#include "render/HostParameterAccess.h"

#include "engine/GainStage.h"
#include "engine/RealtimeManager.h"
#include "engine/ReservedSampleMemory.h"
#include "infobar/DiagnosticsReport.h"

#include <cmath>
#include <limits>

// The processor as both plug-in formats drive it, prepared and run in every format a host may
// hand it: whatever the rate, block size and channel count, no host call throws, the output is
// finite, and the engine either plays or passes the input through.
namespace
{
struct Format
{
    double sampleRate;
    int blockSize;
    int channels;
};

std::ostream& operator<< (std::ostream& out, const Format& format)
{
    return out << format.sampleRate << " Hz, blocks of " << format.blockSize << ", " << format.channels << " channel(s)";
}

// A host that plays a quiet sine at the slowest speed, so the backlog grows with every block.
class FormatHost : public TestHost
{
public:
    FormatHost()
    {
        render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (0.0f);
    }

    void prepareFor (const Format& format)
    {
        ASSERT_NO_THROW (prepare (format.sampleRate, format.blockSize, format.channels));
    }

    // Runs blocks for at least the given samples; every output sample must be finite, and the
    // output either is the engine's or, while the engine is not built, the input untouched.
    void run (int64_t samples)
    {
        for (int64_t done = 0; done < samples; done += buffer.getNumSamples())
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i, ++sinePhase)
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (sinePhase % 125664)));
            const juce::AudioBuffer<float> input (buffer);

            ASSERT_NO_THROW (processBuffer());
            if (recording)
            {
                inputs.insert (inputs.end(), input.getReadPointer (0), input.getReadPointer (0) + buffer.getNumSamples());
                outputs.insert (outputs.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
            }
            const bool passed = processor.engine().readouts().isNotBuilt.load();
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float out = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (out)) << "channel " << ch << ", sample " << done + i;
                    if (passed)
                        ASSERT_EQ (out, input.getSample (ch, i)) << "channel " << ch << ", sample " << done + i;
                    else
                        heard = std::max (heard, std::abs (out));
                }
        }
    }

    // What a built engine must have run to be heard: its latency and a few blocks more.
    int64_t samplesToBeHeard() const
    {
        return processor.reportedLatency() + 4 * static_cast<int64_t> (buffer.getNumSamples()) + 4096;
    }

    void expectPlaying() const
    {
        EXPECT_FALSE (processor.engine().readouts().isNotBuilt.load());
        EXPECT_GT (heard, 0.05f);
        EXPECT_GT (processor.state().secondsBehindLive.load(), 0.0f) << "the backlog holds nothing";
    }

    float heard = 0.0f;
    bool recording = false; // channel 0's input and output
    std::vector<float> inputs, outputs;
};

// The host's other calls at the prepared format: the latency, and the state both ways.
void expectOtherHostCallsAnswer (PluginProcessor& processor)
{
    EXPECT_NO_THROW ((void) processor.getLatencySamples());
    EXPECT_NO_THROW ((void) processor.reportedLatency());
    juce::MemoryBlock state;
    EXPECT_NO_THROW (processor.getStateInformation (state));
    EXPECT_FALSE (state.isEmpty());
    EXPECT_NO_THROW (processor.setStateInformation (state.getData(), static_cast<int> (state.getSize())));
    EXPECT_NO_THROW ((void) buildDebugInfo (processor));
}

const double sampleRates[] { 1000.0, 8000.0, 44100.0, 192000.0, 768000.0, 1234567.8, 1300000.0 };
const int blockSizes[] { 1, 7, 8192 };
const int channelCounts[] { 1, 2 };

// Small blocks run a short while: they cannot reach the output at the highest rates in any
// sensible time, yet the first blocks after a prepare are where a format goes wrong.
constexpr int64_t shortRunSamples = 3000;

TEST (HostFormats, EveryRateBlockSizeAndLayoutPlaysFiniteAudio)
{
    for (const double rate : sampleRates)
        for (const int block : blockSizes)
            for (const int channels : channelCounts)
            {
                const Format format { rate, block, channels };
                SCOPED_TRACE (::testing::PrintToString (format));
                FormatHost host;
                host.prepareFor (format);
                const bool runsToTheOutput = block == 8192;
                host.run (runsToTheOutput ? host.samplesToBeHeard() : shortRunSamples);
                if (runsToTheOutput)
                    host.expectPlaying();
                expectOtherHostCallsAnswer (host.processor);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
}

// A host that prepares again in another format, with or without stopping in between, and one
// that changes the rate between two blocks without preparing.
TEST (HostFormats, APrepareAtOneRateFollowedByAnotherPlaysInTheNewOne)
{
    const std::pair<Format, Format> changes[] {
        { { 44100.0, 512, 2 }, { 1234567.8, 8192, 2 } },
        { { 1300000.0, 8192, 1 }, { 1000.0, 7, 1 } },
        { { 1000.0, 1, 2 }, { 1300000.0, 8192, 2 } },
        { { 1234567.8, 8192, 2 }, { 48000.0, 8192, 2 } },
    };
    for (const auto& [first, second] : changes)
    {
        SCOPED_TRACE (::testing::PrintToString (first) + " then " + ::testing::PrintToString (second));
        FormatHost host;
        host.prepareFor (first);
        host.run (shortRunSamples);
        host.prepareFor (second);
        host.heard = 0.0f;
        host.run (host.samplesToBeHeard());
        host.expectPlaying();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST (HostFormats, ARateChangedBetweenBlocksWithoutAPrepareStillPlays)
{
    FormatHost host;
    host.prepareFor ({ 44100.0, 8192, 2 });
    host.run (shortRunSamples);
    host.processor.setRateAndBufferSizeDetails (1234567.8, 8192);
    host.heard = 0.0f;
    host.run (8192); // the processor learns the rate from the first block
    host.run (host.samplesToBeHeard());
    host.expectPlaying();
}

// Rates no host plays at, and nonsense: the engine stands aside, the input passes untouched,
// and the report says why.
TEST (HostFormats, RatesOutsideWhatThePlugInPlaysPassTheInputThrough)
{
    for (const double rate : { -44100.0, 0.0, 1.0, 999.0, 3.1e6, 1.0e12, std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN() })
        for (const int block : { 7, 8192 })
        {
            const Format format { rate, block, 2 };
            SCOPED_TRACE (::testing::PrintToString (format));
            FormatHost host;
            host.prepareFor (format);
            host.run (shortRunSamples);
            EXPECT_TRUE (host.processor.engine().readouts().isNotBuilt.load());
            EXPECT_TRUE (buildDebugInfo (host.processor).contains ("The engine passes audio through: it does not play the host's format."));
            expectOtherHostCallsAnswer (host.processor);
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

// A host may name any block size; the engine sizes itself for at most its longest piece.
TEST (HostFormats, AnyPreparedBlockSizePlaysTheBlocksThatCome)
{
    for (const int named : { std::numeric_limits<int>::max(), 1 << 24, 0, -1 })
    {
        SCOPED_TRACE (named);
        FormatHost host;
        host.prepareFor ({ 48000.0, 512, 2 });
        ASSERT_NO_THROW (host.processor.prepareToPlay (48000.0, named));
        host.run (host.samplesToBeHeard());
        if (named > 0)
            host.expectPlaying();
        expectOtherHostCallsAnswer (host.processor);
    }
}

// Backlog memory the system will not hand out: the engine still runs, slowed playback passes
// the input (gain-staged, behind the limiter's look-ahead), and the report says so. The next
// prepare with the memory to be had plays slowed again.
TEST (HostFormats, ABacklogThatCannotBeReservedPassesTheInputAndSaysSo)
{
    const juce::String refusal = "Slowed playback passes audio through: the memory for the backlog was refused.";
    FormatHost host;
    {
        // Room for everything but the backlog, which needs minutes of audio.
        const ReservedSampleMemory::ScopedLimit noRoomForMinutes (16'000'000);
        host.prepareFor ({ 48000.0, 512, 2 });
    }
    const auto& readouts = host.processor.engine().readouts();
    ASSERT_FALSE (readouts.isNotBuilt.load());
    EXPECT_EQ (readouts.passThroughReasons.load(), PassThroughReason::backlogMemory);
    EXPECT_TRUE (buildDebugInfo (host.processor).contains (refusal));

    host.recording = true;
    host.run (48000);
    const auto delay = static_cast<size_t> (readouts.limiterLatency.load());
    ASSERT_GT (delay, 0u);
    for (size_t i = 0; i < host.outputs.size(); ++i)
    {
        const float expected = i < delay ? 0.0f : GainStage::gain * host.inputs[i - delay];
        ASSERT_NEAR (host.outputs[i], expected, 1.0e-6f) << "sample " << i;
    }
    EXPECT_EQ (host.processor.state().secondsBehindLive.load(), 0.0f);
    EXPECT_GT (host.heard, 0.05f);

    host.prepareFor ({ 48000.0, 512, 2 });
    EXPECT_EQ (readouts.passThroughReasons.load(), 0u);
    EXPECT_FALSE (buildDebugInfo (host.processor).contains (refusal));
    host.heard = 0.0f;
    host.run (host.samplesToBeHeard());
    host.expectPlaying();
}

TEST (HostFormats, TheEditorOpensAtTheHighestRate)
{
    FormatHost host;
    host.prepareFor ({ 1300000.0, 8192, 2 });
    host.run (shortRunSamples);
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    EXPECT_NO_THROW (editor.reset (host.processor.createEditorIfNeeded()));
    EXPECT_NE (editor, nullptr);
    editor.reset();
}
} // namespace
