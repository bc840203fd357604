#pragma once

#include "engine/stretch/BlockDelay.h"
#include "engine/stretch/SpectralStretch.h"

#include <array>
#include <cstdint>
#include <vector>

namespace spectral
{
// Time-stretch and pitch-shift with two frame lengths: low frequencies from frames of the full
// block, which part close partials, and high frequencies from frames a quarter as long, which
// follow partials whose pitch moves. A long frame holds most of a vibrato cycle, and a moving
// partial meets the neighbouring frame with a phase error that grows with the square of the frame
// length; high partials move furthest, while low ones need the long frame to be told apart.
//
// The short unit's input and output are each delayed by half the difference of the blocks, which
// centres its frames on the long unit's at any ratio: the latency is the long unit's. Frames read
// at speed (exact, nothing spectral) come from the long unit alone over the whole band, and so do
// frames whose upper partials lie too close for the short frame (noise, a low tone's harmonics);
// the short unit fills in its band only where the long unit's frames left it out, in the share
// they did, so that the sum stays whole as frames switch between the two. Once the long unit has
// kept the whole band for a second (reading at speed, noise, low tones), the short unit rests.
//
// configure and presetDefault allocate when the shape changes; everything else is real-time safe.
class SplitResolutionStretch
{
public:
    static constexpr int maxChannels = SpectralStretch::maxChannels;

    explicit SplitResolutionStretch (std::uint32_t seed);

    // The shape is the long unit's; the short unit's follows from it.
    bool configure (int channels, int blockSamples, int intervalSamples);
    bool presetDefault (int channels, float sampleRate);

    static int defaultBlockSamples (float sampleRate) noexcept { return SpectralStretch::defaultBlockSamples (sampleRate); }
    static int defaultIntervalSamples (float sampleRate) noexcept { return SpectralStretch::defaultIntervalSamples (sampleRate); }
    static bool isUsableShape (int channels, int blockSamples, int intervalSamples) noexcept;

    // See SpectralStretch::setTransposeSemitones.
    void setTransposeSemitones (float semitones, float tonalityLimit) noexcept;

    // Consumes inputSamples and produces outputSamples on every configured channel; any lengths,
    // zero included. Non-finite input samples are read as silence.
    void process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept;

    void reset() noexcept;

    int blockSamples() const noexcept { return wide.blockSamples(); }
    int intervalSamples() const noexcept { return wide.intervalSamples(); }
    int channels() const noexcept { return wide.channels(); }
    float transposeMultiplier() const noexcept { return wide.transposeMultiplier(); }
    float tonalityLimit() const noexcept { return wide.tonalityLimit(); }

private:
    // Runs both units over one piece of a call that fits the scratch buffers.
    void processPiece (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept;
    static int shortBlockFor (int blockSamples) noexcept;
    int restAfter() const noexcept;

    SpectralStretch wide, narrow;
    // Both by half the difference of the blocks, per channel.
    std::array<BlockDelay, maxChannels> inputDelays, outputDelays;
    int narrowRunning = 0; // output samples the short unit has run for, up to its warm-up
    int handOverHold = 0;  // output samples the short unit must still run for
    int narrowSilence = 0; // output samples the short unit has been silent for, up to the delay
    static constexpr int pieceSamples = 4096;
    std::vector<float> delayedInput, narrowOutput, delayedOutput; // channels x pieceSamples
    std::vector<float> upperShares;                                // pieceSamples
};
} // namespace spectral
