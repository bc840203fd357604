/*
 * Exercises the offline render command from text arguments to files on disk: arguments are parsed
 * into options, the options run a render, and the outcome's message or the written files are
 * checked. The fixture gives each test its own folder holding a one-second stereo sine. Rendering
 * tests parse through the fixture's helper, which expects success; the rejection test calls the
 * parser directly because it needs the failures.
 */
#include "render/RenderSession.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the directory still has to be made before a
        // file can go into it.
        folder = juce::File::createTempFile ("lowtide-render");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");

        juce::AudioBuffer<float> tone (2, 44100);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                tone.setSample (ch, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * static_cast<float> (i) / 44100.0f));
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It is local to SetUp, so its destructor
        // finishes the WAV file before a test opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (input.createOutputStream().release(), 44100.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // An ASSERT cannot be used in a function that returns a value, so a failed parse is recorded
    // with EXPECT and the caller goes on with default options.
    render::RenderOptions parse (juce::StringArray args)
    {
        juce::String error;
        auto options = render::parseRenderArguments (args, error);
        EXPECT_TRUE (options.has_value()) << error;
        return options.value_or (render::RenderOptions {});
    }

    juce::File folder, input;
};

TEST_F (RenderTool, RendersAFileAndPrintsItsSummary)
{
    const auto output = folder.getChildFile ("out.wav");
    const auto outcome = render::runRenderCommand (parse ({ input.getFullPathName(), output.getFullPathName(), "--block", "256" }));
    ASSERT_TRUE (outcome.ok) << outcome.message;

    const auto summary = juce::JSON::parse (outcome.message);
    EXPECT_FALSE (outcome.message.containsChar ('\n'));
    // Samples are counted per channel: the stereo second gives 44100, not 88200.
    EXPECT_EQ (static_cast<int> (summary["samples"]), 44100);
    EXPECT_TRUE (summary.hasProperty ("reportedLatency"));
    EXPECT_TRUE (summary.hasProperty ("secondsBehindLive"));
    EXPECT_GT (static_cast<double> (summary["realTimeFactor"]), 0.0);
    EXPECT_TRUE (output.existsAsFile());
}

TEST_F (RenderTool, StateWrittenByOneRenderIsRestoredByTheNext)
{
    const auto first = folder.getChildFile ("first.state"), second = folder.getChildFile ("second.state");
    ASSERT_TRUE (render::runRenderCommand (parse ({ input.getFullPathName(), folder.getChildFile ("a.wav").getFullPathName(),
                                                    "--param", "Speed_speedSemitone=-7", "--param", "Pitch_pitchSemitone=3.5",
                                                    "--param", "Stretch_stretchFactor=0.6", "--param", "Spindown_isSpinningDown=1",
                                                    "--state-out", first.getFullPathName() }))
                     .ok);
    // No --param is passed here, so the second state file can match the first only if --state-in
    // restored the values.
    ASSERT_TRUE (render::runRenderCommand (parse ({ input.getFullPathName(), folder.getChildFile ("b.wav").getFullPathName(),
                                                    "--state-in", first.getFullPathName(), "--state-out", second.getFullPathName() }))
                     .ok);

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    EXPECT_EQ (a, b);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (a.getData(), static_cast<int> (a.getSize()));
    ASSERT_NE (xml, nullptr);
    // Two files of default values would be equal too, so one value is read back to show that the
    // -7 was stored.
    EXPECT_DOUBLE_EQ (xml->getChildByName ("ParameterState")->getChildByName ("SpeedTree")->getDoubleAttribute ("speedSemitone"), -7.0);
}

TEST_F (RenderTool, RejectsBadArguments)
{
    // In order: no output path, a zero block size, a parameter without a value, a zero denominator
    // and an unknown option.
    for (const auto& args : { juce::StringArray { "only-one.wav" }, juce::StringArray { "a.wav", "b.wav", "--block", "0" },
                              juce::StringArray { "a.wav", "b.wav", "--param", "Speed_speedSemitone" },
                              juce::StringArray { "a.wav", "b.wav", "--sig", "7/0" }, juce::StringArray { "a.wav", "b.wav", "--bogus", "1" } })
    {
        juce::String error;
        EXPECT_FALSE (render::parseRenderArguments (args, error).has_value()) << args.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty());
    }
    juce::String error;
    // The "2.5:" prefix is the change's time in seconds. The stop at 4 s is given before the play
    // at 1 s, so entry 0 is the play only if the parser reorders them.
    const auto timed = render::parseRenderArguments ({ "a.wav", "b.wav", "--param", "2.5:Pitch_pitchSemitone=-3", "--stop", "4", "--play", "1" }, error);
    ASSERT_TRUE (timed.has_value()) << error;
    EXPECT_DOUBLE_EQ (timed->parameterChanges.at (0).atSeconds, 2.5);
    EXPECT_FLOAT_EQ (timed->parameterChanges.at (0).value, -3.0f);
    EXPECT_TRUE (timed->transportChanges.at (0).playing); // sorted by time
}
} // namespace
