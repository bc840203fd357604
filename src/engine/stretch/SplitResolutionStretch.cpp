#include "engine/stretch/SplitResolutionStretch.h"

#include <algorithm>
#include <array>

namespace spectral
{
namespace
{
    // The bands part where the long frame holds this many cycles (500 Hz in 0.12 s), a quarter
    // as many in the short one. Below it the short frame cannot part the partials of a low tone;
    // above it a vibrato moves partials far enough within the long frame to smear them.
    constexpr float crossoverCycles = 60.0f;

    // The short frame parts partials this many of its bins apart; closer ones, as in noise or
    // the upper harmonics of a low tone, stay with the long frame over the whole band.
    constexpr int handOverSpacingBins = 3;

    // Blocks (about a second) after the long unit last wanted to leave the upper band out before
    // the short unit rests; see processPiece.
    constexpr int restAfterBlocks = 8;

    // Both units' frames overlap as many times.
    constexpr int shortBlockShare = 4;
} // namespace

SplitResolutionStretch::SplitResolutionStretch (std::uint32_t seed)
    : wide (seed), narrow (seed + 1u)
{
    narrow.setReadsAtSpeed (false);
}

int SplitResolutionStretch::restAfter() const noexcept
{
    return restAfterBlocks * wide.blockSamples();
}

int SplitResolutionStretch::shortBlockFor (int blockSamples) noexcept
{
    // Half the difference of the blocks must be whole samples to centre the frames exactly, and
    // the transform's length must have small factors only (1324 is 4 times 331).
    int shortBlock = blockSamples / shortBlockShare;
    while (shortBlock > 1 && ((blockSamples - shortBlock) % 2 != 0 || ! RealFft::hasSmallFactorsOnly (shortBlock)))
        --shortBlock;
    return shortBlock;
}

bool SplitResolutionStretch::isUsableShape (int channels, int blockSamples, int intervalSamples) noexcept
{
    const int shortBlock = shortBlockFor (blockSamples);
    return SpectralStretch::isUsableShape (channels, blockSamples, intervalSamples)
           && SpectralStretch::isUsableShape (channels, shortBlock, shortBlock / shortBlockShare);
}

bool SplitResolutionStretch::presetDefault (int channels, float sampleRate)
{
    return configure (channels, defaultBlockSamples (sampleRate), defaultIntervalSamples (sampleRate));
}

bool SplitResolutionStretch::configure (int channels, int blockSamples, int intervalSamples)
{
    if (! isUsableShape (channels, blockSamples, intervalSamples))
        return false;

    const int shortBlock = shortBlockFor (blockSamples);
    wide.configure (channels, blockSamples, intervalSamples);
    narrow.configure (channels, shortBlock, shortBlock / shortBlockShare);
    const float crossover = crossoverCycles / static_cast<float> (blockSamples);
    wide.setBand (crossover, SpectralStretch::Band::below, handOverSpacingBins * shortBlockShare);

    const int delay = (blockSamples - shortBlock) / 2;
    for (int c = 0; c < maxChannels; ++c)
    {
        const int ringSize = c < channels ? delay : 0;
        inputDelays[static_cast<std::size_t> (c)].resize (ringSize);
        outputDelays[static_cast<std::size_t> (c)].resize (ringSize);
    }
    delayedInput.resize (static_cast<std::size_t> (pieceSamples) * static_cast<std::size_t> (channels));
    narrowOutput.resize (delayedInput.size());
    delayedOutput.resize (delayedInput.size());
    upperShares.resize (static_cast<std::size_t> (pieceSamples));
    reset();
    return true;
}

void SplitResolutionStretch::setTransposeSemitones (float semitones, float tonalityLimit) noexcept
{
    wide.setTransposeSemitones (semitones, tonalityLimit);
    narrow.setTransposeSemitones (semitones, tonalityLimit);
}

void SplitResolutionStretch::reset() noexcept
{
    wide.reset();
    narrow.reset();
    for (auto& delay : inputDelays)
        delay.clear();
    for (auto& delay : outputDelays)
        delay.clear();
    // Both start on the same silence: the short unit is as warm as it needs to be.
    narrowRunning = wide.blockSamples() - outputDelays[0].delaySamples();
    handOverHold = restAfter();
    narrowSilence = 0;
}

void SplitResolutionStretch::process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept
{
    if (channels() == 0)
        return;
    inputSamples = std::max (inputSamples, 0);
    outputSamples = std::max (outputSamples, 0);

    // Calls longer than the scratch buffers run as pieces of both lengths in proportion; the
    // units map output to input in proportion within a call, so the pieces read as one call.
    const int pieces = std::max ({ 1, (inputSamples + pieceSamples - 1) / pieceSamples, (outputSamples + pieceSamples - 1) / pieceSamples });
    std::array<const float*, maxChannels> in {};
    std::array<float*, maxChannels> out {};
    for (int piece = 0; piece < pieces; ++piece)
    {
        const auto boundary = [pieces] (int total, int k) { return static_cast<int> (static_cast<std::int64_t> (total) * k / pieces); };
        const int inputFrom = boundary (inputSamples, piece);
        const int outputFrom = boundary (outputSamples, piece);
        for (int c = 0; c < channels(); ++c)
        {
            in[static_cast<std::size_t> (c)] = inputs[c] + inputFrom;
            out[static_cast<std::size_t> (c)] = outputs[c] + outputFrom;
        }
        processPiece (in.data(), boundary (inputSamples, piece + 1) - inputFrom, out.data(), boundary (outputSamples, piece + 1) - outputFrom);
    }
}

void SplitResolutionStretch::processPiece (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept
{
    const int channelCount = channels();
    const int delay = outputDelays[0].delaySamples();
    std::array<const float*, maxChannels> delayedIn {};
    std::array<float*, maxChannels> narrowOut {};
    for (int c = 0; c < channelCount; ++c)
    {
        const auto at = static_cast<std::size_t> (c) * pieceSamples;
        inputDelays[static_cast<std::size_t> (c)].process (inputs[c], delayedInput.data() + at, inputSamples);
        delayedIn[static_cast<std::size_t> (c)] = delayedInput.data() + at;
        narrowOut[static_cast<std::size_t> (c)] = narrowOutput.data() + at;
    }

    // The short unit rests while the long unit has long kept the whole band (reading at speed, or
    // partials too close to part). A short frame made now sounds from delay to delay + its block
    // ahead, and a long frame's share reaches a block ahead: so once awake, the short unit runs for
    // warmUp before the long unit may leave it the upper band, and it runs on for at least as long
    // after the last long frame that wanted to. Woken, it starts from its analysis phases, which
    // meet the long unit's partials out of phase where their frames overlap: a wish that comes and
    // goes for a frame or two must not wake it afresh each time, so it rests only after a second.
    const int warmUp = wide.blockSamples() - delay;
    const bool active = wide.wantsToHandOver() || handOverHold > 0;
    narrowRunning = active ? narrowRunning : 0;
    narrow.setResting (! active);
    wide.allowHandOver (narrowRunning >= warmUp);
    // Silent, the short unit writes nothing; once its delayed output has been silent as long,
    // there is nothing of it to add.
    const bool narrowSilent = narrow.isSilentAtRest();
    narrowSilence = narrowSilent ? narrowSilence : 0;

    wide.process (inputs, inputSamples, outputs, outputSamples, upperShares.data());
    // Frames of both units around the same time part the partials in the same gap.
    narrow.setBand (wide.splitFrequency(), SpectralStretch::Band::above);
    narrow.process (delayedIn.data(), inputSamples, narrowSilent ? nullptr : narrowOut.data(), outputSamples);

    narrowRunning = active ? std::min (narrowRunning + outputSamples, warmUp) : 0;
    handOverHold = wide.wantsToHandOver() ? restAfter() : std::max (handOverHold - outputSamples, 0);

    if (narrowSilence < delay)
    {
        for (int c = 0; c < channelCount; ++c)
        {
            float* upper = delayedOutput.data() + static_cast<std::size_t> (c) * pieceSamples;
            outputDelays[static_cast<std::size_t> (c)].process (narrowSilent ? nullptr : narrowOut[static_cast<std::size_t> (c)], upper, outputSamples);
            // Where the long unit's frames held every frequency (read at speed, or partials too
            // close for the short frame), the short unit's share is nothing.
            for (int i = 0; i < outputSamples; ++i)
                outputs[c][i] += upperShares[static_cast<std::size_t> (i)] * upper[i];
        }
    }
    narrowSilence = narrowSilent ? std::min (narrowSilence + outputSamples, delay) : 0;
}
} // namespace spectral
