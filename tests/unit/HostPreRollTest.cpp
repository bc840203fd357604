// Hosts that compensate latency feed the start of the material during a pre-roll, before their
// transport rolls, and report that pre-roll in their own ways (as measured in a DAW):
// - playing, with the position held where playback will begin while the beats run on;
// - stopped, with the position running on from the start minus the latency.
// Whatever the report, what the plug-in plays from the start on must be what it plays for a host
// that simply plays from the pre-roll's first sample.
#include "support/ProcessorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "support/RealtimeGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr int clickPeriod = 2205; // 50 ms
constexpr int materialSamples = 66150; // 1.5 s

// A play head whose report for the next block the test sets; no report at all is what a host
// gives that sends nothing while it stands still.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return report; }

    void set (bool playing, int64_t samples, double ppq)
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samples);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        report = info;
    }

    void silent() { report = {}; }

private:
    juce::Optional<PositionInfo> report;
};

enum class PreRoll
{
    playingFromTheStart, // the reference: plays from the pre-roll's first sample on
    playingHeldPosition, // plays, the position held at the start, the beats running on
    stoppedMovingOn      // stopped and silent until the pre-roll, then stopped with positions running
};

struct Case
{
    const char* name;
    PreRoll preRoll;
    int32_t mode;
    float speed;
};

std::ostream& operator<< (std::ostream& os, const Case& c) { return os << c.name; }

float clickAt (int64_t materialSample)
{
    return materialSample >= 0 && materialSample < materialSamples && materialSample % clickPeriod < 8 ? 0.8f : 0.0f;
}

class HostPreRoll : public ::testing::TestWithParam<Case>
{
protected:
    // Runs a stopped transport for a while, then a pre-roll of exactly the reported latency that
    // carries the material from its first sample, then playback. Returns the output from the
    // start of playback (host position 0) on.
    static std::vector<float> render (PreRoll preRoll, int32_t mode, float speed, int& latency)
    {
        PluginProcessor processor;
        ScriptedPlayHead host;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setPlayHead (&host);
        TestAccess::sharedState (processor).playbackMode.store (mode);
        render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (speed));
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        host.set (false, 0, 0.0);
        processor.prepareToPlay (rate, blockSize);
        latency = processor.reportedLatency();

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> output;
        const auto run = [&] (int64_t hostSample, int length)
        {
            buffer.setSize (2, length, false, false, true);
            for (int i = 0; i < length; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, clickAt (hostSample + i + latency));
            processor.processBlock (buffer, midi);
            for (int i = 0; i < length; ++i)
                if (hostSample + i >= 0)
                    output.push_back (buffer.getSample (0, i));
        };
        const auto ppqAt = [] (int64_t sample) { return static_cast<double> (sample) * bpm / (60.0 * rate); };

        for (int block = 0; block < 8; ++block)
        {
            preRoll == PreRoll::stoppedMovingOn ? host.silent() : host.set (false, 0, 0.0);
            run (-latency - (8 - block) * blockSize, blockSize);
        }

        // The pre-roll, its first block cut so that the last one ends at the start.
        const int firstLength = latency % blockSize == 0 ? blockSize : latency % blockSize;
        for (int64_t sample = -latency; sample < 0;)
        {
            const int length = sample == -latency ? firstLength : blockSize;
            switch (preRoll)
            {
                case PreRoll::playingFromTheStart: host.set (true, sample, ppqAt (sample)); break;
                case PreRoll::playingHeldPosition: host.set (true, 0, ppqAt (sample)); break;
                case PreRoll::stoppedMovingOn: host.set (false, sample, ppqAt (sample)); break;
            }
            run (sample, length);
            sample += length;
        }
        for (int64_t sample = 0; sample < materialSamples; sample += blockSize)
        {
            host.set (true, sample, ppqAt (sample));
            run (sample, blockSize);
        }
        return output;
    }

    static int firstOnset (const std::vector<float>& output)
    {
        const auto found = std::find_if (output.begin(), output.end(), [] (float v) { return std::abs (v) > 0.2f; });
        return found == output.end() ? -1 : static_cast<int> (found - output.begin());
    }
};

TEST_P (HostPreRoll, PlaysTheMaterialFedDuringThePreRollFromTheStart)
{
    const auto& c = GetParam();
    int latency = 0;
    const auto reference = render (PreRoll::playingFromTheStart, c.mode, c.speed, latency);
    const auto output = render (c.preRoll, c.mode, c.speed, latency);

    // The premise: the reference plays the first click at the start, as a host aligns it.
    ASSERT_GE (latency, blockSize);
    EXPECT_NEAR (firstOnset (reference), 0, rate * 0.002) << "reference";

    ASSERT_EQ (output.size(), reference.size());
    size_t firstDifference = output.size();
    for (size_t i = 0; i < output.size() && firstDifference == output.size(); ++i)
        if (std::abs (output[i] - reference[i]) > 1.0e-6f)
            firstDifference = i;
    EXPECT_EQ (firstDifference, output.size()) << "the output departs from the reference at " << 1000.0 * firstDifference / rate << " ms";
    EXPECT_NEAR (firstOnset (output), 0, rate * 0.002);
}

INSTANTIATE_TEST_SUITE_P (Hosts, HostPreRoll,
                          ::testing::Values (Case { "HeldPositionSimpleSpeed0", PreRoll::playingHeldPosition, 1, 0.0f },
                                             Case { "HeldPositionSimpleSpeedMinus12", PreRoll::playingHeldPosition, 1, -12.0f },
                                             Case { "HeldPositionChopSpeedMinus12", PreRoll::playingHeldPosition, 4, -12.0f },
                                             Case { "StoppedMovingOnSimpleSpeed0", PreRoll::stoppedMovingOn, 1, 0.0f },
                                             Case { "StoppedMovingOnSimpleSpeedMinus12", PreRoll::stoppedMovingOn, 1, -12.0f },
                                             Case { "StoppedMovingOnChopSpeedMinus12", PreRoll::stoppedMovingOn, 4, -12.0f }),
                          [] (const auto& test) { return std::string (test.param.name); });

// A locate while stopped looks like the first block of a pre-roll: the engine takes it in, but
// what the host hears stays its input, bit for bit, and nothing on the audio thread allocates or
// locks. The start that follows plays as usual.
TEST (HostCue, ALocateWhileStoppedLeavesTheInputUntouched)
{
    TestHost processorHost;
    processorHost.prepare (rate, blockSize);
    ScriptedPlayHead host;
    processorHost.processor.setPlayHead (&host);

    const auto runAt = [&] (bool playing, int64_t position)
    {
        host.set (playing, position, 0.0);
        processorHost.runSineBlock();
    };
    const auto passesInput = [&]
    {
        for (int i = 0; i < blockSize; ++i)
            if (processorHost.buffer.getSample (0, i) != 0.5f * std::sin (0.0313f * static_cast<float> (processorHost.sinePhase - blockSize + i)))
                return false;
        return true;
    };

    runAt (false, 0);
    {
        RealtimeGuard guard;
        for (const int64_t position : { 0, 0, 88200, 88200, 88200, 44100, 44100 })
        {
            runAt (false, position);
            EXPECT_TRUE (passesInput()) << "stopped at " << position;
        }
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.locks(), 0u);
    }

    for (int block = 0; block < 4; ++block)
        runAt (true, 44100 + block * blockSize);
    EXPECT_TRUE (processorHost.processor.state().isPlaying.load());
    EXPECT_FALSE (passesInput()) << "playing runs the engine";
}

} // namespace
