#include "engine/stretch/SplitResolutionStretch.h"

#include <algorithm>
#include <array>
#include <cmath>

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

    // Below the split, the short frame takes partials down to a quarter of the crossover where
    // each lies at least this many long-frame bins (about 145 Hz) from the next, more where the
    // pitch moves (see LowerBandPlan): more than the short frame's main lobe, four of its bins
    // wide, so that each partial has bins of its own there.
    constexpr float lowerFloorShare = 0.25f;
    constexpr int lowerSpacingBins = 17;

    // Blocks (about a second) after the long unit last wanted to leave the upper band out before
    // the short unit rests; see processPiece.
    constexpr int restAfterBlocks = 8;

    // Both units' frames overlap as many times.
    constexpr int shortBlockShare = 4;

    int framesCovering (int samples, int interval) noexcept { return (samples + interval - 1) / interval; }
} // namespace

SplitResolutionStretch::ShortBand::ShortBand (std::uint32_t seed, SpectralStretch::SpeedReads speedReads)
    : unit (seed)
{
    unit.setSpeedReads (speedReads);
    // A partial moves a quarter as far in the short frame's hop, and its frames meet a sixteenth
    // as far out of phase; there, carrying its motion on to the frame's centre cost more than it
    // gave (a 500 Hz tone's ±40 ct vibrato, stretched to twice its length and raised an octave,
    // came out 0.12 dB further from its ideal spectrum).
    unit.setFollowsPitchMotion (false);
}

void SplitResolutionStretch::ShortBand::configure (int channels, int shortBlock, int delay)
{
    unit.configure (channels, shortBlock, shortBlock / shortBlockShare);
    for (int c = 0; c < maxChannels; ++c)
        outputDelays[static_cast<std::size_t> (c)].resize (c < channels ? delay : 0);
    output.resize (static_cast<std::size_t> (pieceSamples) * static_cast<std::size_t> (channels));
    delayed.resize (output.size());
}

void SplitResolutionStretch::ShortBand::reset() noexcept
{
    unit.reset();
    for (auto& delay : outputDelays)
        delay.clear();
    silence = 0;
}

void SplitResolutionStretch::ShortBand::addTo (const float* const* delayedInputs, int inputSamples, float* const* outputs,
                                              int outputSamples, const float* shares, SpectralStretch::CallMapping mapping) noexcept
{
    // Silent, the unit writes nothing; once its delayed output has been silent as long, there is
    // nothing of it to add.
    const int delay = outputDelays[0].delaySamples();
    const bool silent = unit.isSilentAtRest();
    silence = silent ? silence : 0;
    std::array<float*, maxChannels> out {};
    for (int c = 0; c < unit.channels(); ++c)
        out[static_cast<std::size_t> (c)] = output.data() + static_cast<std::size_t> (c) * pieceSamples;
    unit.process (delayedInputs, inputSamples, silent ? nullptr : out.data(), outputSamples, nullptr, nullptr, mapping);

    if (silence < delay)
    {
        for (int c = 0; c < unit.channels(); ++c)
        {
            float* band = delayed.data() + static_cast<std::size_t> (c) * pieceSamples;
            outputDelays[static_cast<std::size_t> (c)].process (silent ? nullptr : out[static_cast<std::size_t> (c)], band, outputSamples);
            // Where the long unit's frames kept the band, the share is nothing.
            for (int i = 0; i < outputSamples; ++i)
                outputs[c][i] += shares[i] * band[i];
        }
    }
    silence = silent ? std::min (silence + outputSamples, delay) : 0;
}

SplitResolutionStretch::SplitResolutionStretch (std::uint32_t seed)
    : wide (seed), upper (seed + 1u, SpectralStretch::SpeedReads::asAnalysed), lower (seed + 2u, SpectralStretch::SpeedReads::ignored)
{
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
    const int delay = (blockSamples - shortBlock) / 2;
    wide.configure (channels, blockSamples, intervalSamples);
    upper.configure (channels, shortBlock, delay);
    lower.configure (channels, shortBlock, delay);
    const float crossover = crossoverCycles / static_cast<float> (blockSamples);
    wide.setBand (crossover, SpectralStretch::Band::below, handOverSpacingBins * shortBlockShare);
    // The lower unit must be running fully when the first frame leaves it the band (see
    // processPiece), and go on until the last such frame has sounded, plus a piece: the long unit
    // reports the band once a piece.
    const int warmUp = blockSamples - delay;
    wide.setLowerHandOver (lowerFloorShare, lowerSpacingBins, framesCovering (warmUp, intervalSamples),
                           framesCovering (warmUp + pieceSamples, intervalSamples) + 1);
    using Handed = SpectralStretch::HandedBand;
    upper.unit.followPhasesOf (&wide, delay, Handed::upper);
    wide.takesBandBackFrom (&upper.unit, -delay, Handed::upper);
    lower.unit.followPhasesOf (&wide, delay, Handed::lower);
    wide.takesBandBackFrom (&lower.unit, -delay, Handed::lower);

    for (int c = 0; c < maxChannels; ++c)
        inputDelays[static_cast<std::size_t> (c)].resize (c < channels ? delay : 0);
    delayedInput.resize (static_cast<std::size_t> (pieceSamples) * static_cast<std::size_t> (channels));
    upperShares.resize (static_cast<std::size_t> (pieceSamples));
    lowerShares.resize (static_cast<std::size_t> (pieceSamples));
    reset();
    return true;
}

void SplitResolutionStretch::setTransposeSemitones (float semitones, float tonalityLimit) noexcept
{
    wide.setTransposeSemitones (semitones, tonalityLimit);
    upper.unit.setTransposeSemitones (semitones, tonalityLimit);
    lower.unit.setTransposeSemitones (semitones, tonalityLimit);
}

void SplitResolutionStretch::reset() noexcept
{
    wide.reset();
    upper.reset();
    lower.reset();
    for (auto& delay : inputDelays)
        delay.clear();
    // Both start on the same silence: the upper unit is as warm as it needs to be.
    upperActive = true;
    upperRunning = wide.blockSamples() - inputDelays[0].delaySamples();
    handOverHold = restAfter();
}

void SplitResolutionStretch::process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept
{
    if (channels() == 0)
        return;
    inputSamples = std::max (inputSamples, 0);
    outputSamples = std::max (outputSamples, 0);

    // The short units follow the long unit's latest frame: their frames must meet the same one
    // whatever the caller's block size. So a call is cut where the long unit makes its frames, and
    // the short units run over each piece after it, each piece mapped as the whole call maps.
    const double inputPerOutput = outputSamples > 0 ? static_cast<double> (inputSamples) / outputSamples : 0.0;
    const int longestForInput = inputPerOutput > 1.0 ? static_cast<int> ((pieceSamples - 1) / inputPerOutput) : pieceSamples;
    if (outputSamples == 0 || longestForInput < 1)
    {
        processInPieces (inputs, inputSamples, outputs, outputSamples);
        return;
    }
    for (int outputFrom = 0, inputFrom = 0; outputFrom < outputSamples;)
    {
        const int untilFrame = wide.samplesUntilNextFrame();
        const int length = std::min ({ outputSamples - outputFrom, longestForInput, untilFrame > 0 ? untilFrame : intervalSamples() });
        const int outputTo = outputFrom + length;
        const int inputTo = outputTo == outputSamples ? inputSamples : static_cast<int> (std::floor (outputTo * inputPerOutput + 0.5));
        processPieceAt (inputs, inputFrom, inputTo - inputFrom, outputs, outputFrom, length, { inputPerOutput, outputFrom * inputPerOutput - inputFrom });
        outputFrom = outputTo;
        inputFrom = inputTo;
    }
}

void SplitResolutionStretch::processInPieces (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples) noexcept
{
    // Input with little or no output (priming, or a rate past what the pieces hold) runs as
    // pieces of both lengths in proportion.
    const int pieces = std::max ({ 1, (inputSamples + pieceSamples - 1) / pieceSamples, (outputSamples + pieceSamples - 1) / pieceSamples });
    for (int piece = 0; piece < pieces; ++piece)
    {
        const auto boundary = [pieces] (int total, int k) { return static_cast<int> (static_cast<std::int64_t> (total) * k / pieces); };
        const int inputFrom = boundary (inputSamples, piece);
        const int outputFrom = boundary (outputSamples, piece);
        const int pieceInput = boundary (inputSamples, piece + 1) - inputFrom;
        const int pieceOutput = boundary (outputSamples, piece + 1) - outputFrom;
        const double inputPerOutput = pieceOutput > 0 ? static_cast<double> (pieceInput) / pieceOutput : 0.0;
        processPieceAt (inputs, inputFrom, pieceInput, outputs, outputFrom, pieceOutput, { inputPerOutput, 0.0 });
    }
}

void SplitResolutionStretch::processPieceAt (const float* const* inputs, int inputFrom, int inputCount, float* const* outputs,
                                             int outputFrom, int outputCount, SpectralStretch::CallMapping mapping) noexcept
{
    std::array<const float*, maxChannels> in {};
    std::array<float*, maxChannels> out {};
    for (int c = 0; c < channels(); ++c)
    {
        in[static_cast<std::size_t> (c)] = inputs[c] + inputFrom;
        out[static_cast<std::size_t> (c)] = outputs[c] + outputFrom;
    }
    processPiece (in.data(), inputCount, out.data(), outputCount, mapping);
}

void SplitResolutionStretch::processPiece (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                                           SpectralStretch::CallMapping mapping) noexcept
{
    const int delay = inputDelays[0].delaySamples();
    std::array<const float*, maxChannels> delayedIn {};
    for (int c = 0; c < channels(); ++c)
    {
        float* delayed = delayedInput.data() + static_cast<std::size_t> (c) * pieceSamples;
        inputDelays[static_cast<std::size_t> (c)].process (inputs[c], delayed, inputSamples);
        delayedIn[static_cast<std::size_t> (c)] = delayed;
    }

    // The upper unit rests while the long unit has long kept the whole band (reading at speed, or
    // partials too close to part). A short frame made now sounds from delay to delay + its block
    // ahead, and a long frame's share reaches a block ahead: so once awake, the unit runs for
    // warmUp before the long unit may leave it the upper band, and it runs on for at least as long
    // after the last long frame that wanted to. Until then it takes the long unit's phases afresh
    // every frame, so the two crossfade in phase; but a wish that comes and goes for a frame or two
    // must not make it warm up afresh each time, so it rests only after a second.
    // It wakes and rests only as the long unit makes a frame, by what the frames before wanted:
    // so at the same output samples whatever the caller's block size.
    const int warmUp = wide.blockSamples() - delay;
    const bool longFrameNow = wide.samplesUntilNextFrame() == 0 && outputSamples > 0;
    if (longFrameNow)
        upperActive = wide.wantsToHandOver() || handOverHold > 0;
    upperRunning = upperActive ? upperRunning : 0;
    upper.unit.setResting (! upperActive);
    wide.allowHandOver (upperRunning >= warmUp);
    wide.process (inputs, inputSamples, outputs, outputSamples, upperShares.data(), lowerShares.data(), mapping);

    // Frames of all units around the same time part the partials in the same gaps.
    const float split = wide.splitFrequency();
    upper.unit.setBand (split, SpectralStretch::Band::above);
    upper.addTo (delayedIn.data(), inputSamples, outputs, outputSamples, upperShares.data(), mapping);
    // The lower unit wakes with the long unit's decision, ahead of the frames that leave it the
    // band, and runs while it is reported.
    const float lowerSplit = wide.lowerSplitFrequency();
    lower.unit.setResting (lowerSplit <= 0.0f);
    if (lowerSplit > 0.0f)
    {
        lower.unit.setBand (lowerSplit, SpectralStretch::Band::above);
        lower.unit.setBandTop (split);
    }
    lower.addTo (delayedIn.data(), inputSamples, outputs, outputSamples, lowerShares.data(), mapping);

    upperRunning = upperActive ? std::min (upperRunning + outputSamples, warmUp) : 0;
    handOverHold = wide.wantsToHandOver() ? restAfter() : std::max (handOverHold - outputSamples, 0);
}
} // namespace spectral
