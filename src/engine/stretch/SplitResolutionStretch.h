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
// The short units' input and output are each delayed by half the difference of the blocks, which
// centres their frames on the long unit's at any ratio: the latency is the long unit's. Frames read
// at speed (exact, nothing spectral) come from the long unit alone over the whole band, and so do
// frames whose upper partials lie too close for the short frame (noise, a low tone's harmonics);
// the upper short unit fills in its band only where the long unit's frames left it out, in the
// share they did, so that the sum stays whole as frames switch between the two; and it takes the
// long unit's phases until they leave it the band, so that the two crossfade in phase. Once the
// long unit has kept the whole band for a second (reading at speed, noise, low tones), the unit
// rests. A call is cut where the long unit makes its frames, so the short units meet the same
// frames whatever the caller's block size.
//
// Where the partials below the split lie far apart too (one voice's harmonics), the long unit
// leaves a lower band to a second short unit in the same way, with a share of its own: it decides
// so early enough for that unit to wake and take the partials over in phase.
//
// configure and presetDefault allocate when the shape changes; everything else is real-time safe.
class SplitResolutionStretch
{
public:
    static constexpr int maxChannels = SpectralStretch::maxChannels;

    explicit SplitResolutionStretch (std::uint32_t seed);
    // The short units follow the long one's phases by address.
    SplitResolutionStretch (const SplitResolutionStretch&) = delete;
    SplitResolutionStretch& operator= (const SplitResolutionStretch&) = delete;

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
    // A unit of the short frame length whose input and output are delayed by half the difference
    // of the blocks, and whose output joins the long unit's in the share given per sample.
    struct ShortBand
    {
        ShortBand (std::uint32_t seed, SpectralStretch::SpeedReads speedReads);
        void configure (int channels, int shortBlock, int delay);
        void reset() noexcept;
        // Runs the unit over a piece of the delayed input and adds its delayed output, times
        // shares, to outputs.
        void addTo (const float* const* delayedInputs, int inputSamples, float* const* outputs, int outputSamples,
                    const float* shares, SpectralStretch::CallMapping mapping) noexcept;

        SpectralStretch unit;
        std::array<BlockDelay, maxChannels> outputDelays;
        std::vector<float> output, delayed; // channels x pieceSamples
        int silence = 0;                    // output samples the unit has been silent for, up to the delay
    };

    // Runs the units over one piece of a call that fits the scratch buffers.
    void processPiece (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                       SpectralStretch::CallMapping mapping) noexcept;
    // processPiece over the call's samples from inputFrom and outputFrom on.
    void processPieceAt (const float* const* inputs, int inputFrom, int inputCount, float* const* outputs, int outputFrom,
                         int outputCount, SpectralStretch::CallMapping mapping) noexcept;
    // Runs a call with little or no output as pieces of both lengths in proportion.
    void processInPieces (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept;
    static int shortBlockFor (int blockSamples) noexcept;
    int restAfter() const noexcept;

    SpectralStretch wide;
    ShortBand upper, lower;
    std::array<BlockDelay, maxChannels> inputDelays; // by half the difference of the blocks
    bool upperActive = false; // the upper unit runs, decided at the long unit's frames
    int upperRunning = 0;  // output samples the upper unit has run for, up to its warm-up
    int handOverHold = 0;  // output samples the upper unit must still run for
    static constexpr int pieceSamples = 4096;
    std::vector<float> delayedInput;              // channels x pieceSamples
    std::vector<float> upperShares, lowerShares; // pieceSamples
};
} // namespace spectral
