#pragma once

#include "render/RenderOptions.h"

namespace render
{
struct RenderResult
{
    juce::AudioBuffer<float> output;
    int reportedLatency = 0;
    float secondsBehindLive = 0.0f;
    double realTimeFactor = 0.0; // seconds of audio rendered per second of wall time
};

// Drives a processor as a host does: lays out its buses for the input's channel count,
// prepares it, then feeds the input block by block under a fake play head, applying parameter
// and transport changes at the first block boundary at or after their time.
class RenderSession
{
public:
    RenderSession (juce::AudioProcessor& processorToDrive, RenderOptions renderOptions);

    // Returns false with a message when the processor refuses the input's channel layout.
    bool prepare (int numChannels, double sampleRate, juce::String& error);

    RenderResult run (const juce::AudioBuffer<float>& input);

    FakePlayHead& playHead() noexcept { return *transport; }

private:
    void applyParameterChange (const ParameterChange& change);
    void settleMessages();

    juce::AudioProcessor& processor;
    RenderOptions options;
    double rate = 44100.0;
    std::unique_ptr<FakePlayHead> transport;
};

// The whole command: reads the input file, renders it, writes the output and the state files,
// and returns the one-line JSON summary (or an error message with ok == false).
struct CommandOutcome
{
    bool ok = false;
    juce::String message;
};

CommandOutcome runRenderCommand (const RenderOptions& options);
} // namespace render
