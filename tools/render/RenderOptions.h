#pragma once

#include "render/FakePlayHead.h"

#include <optional>
#include <vector>

namespace render
{
struct ParameterChange
{
    double atSeconds = 0.0;
    juce::String parameterId;
    float value = 0.0f; // in the parameter's own units (semitones, factor, 0/1)
};

struct TransportChange
{
    double atSeconds = 0.0;
    bool playing = true;
};

struct RenderOptions
{
    juce::File input;
    juce::File output;
    double sampleRate = 0.0; // 0: the input file's rate
    int blockSize = 512;
    FakePlayHead::Settings transport;
    int64_t startSample = 0;
    std::vector<ParameterChange> parameterChanges; // at 0 s they act before the first block
    std::vector<TransportChange> transportChanges;
    juce::File stateIn;
    juce::File stateOut;
};

// Reads the command line of `lowtide-render`. Returns the options, or nothing with a message in
// `error` (which is the usage text when the arguments ask for help).
std::optional<RenderOptions> parseRenderArguments (const juce::StringArray& args, juce::String& error);

juce::String renderUsage();
} // namespace render
