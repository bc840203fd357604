/*
 * Wraps one spectral stretcher and decides when it is reshaped and how many samples each block
 * yields. prepare() settles channels and sample rate; setPitchAndRatio() passes a changed pitch on
 * at once but only stores the ratio. process() turns that ratio into an output length, which is
 * how the speed reaches the library. The rounding remainder links successive process() calls, and
 * a new ratio or a reset() drops it.
 */
#include "engine/StftStretcher.h"

#include "engine/EngineLimits.h"

#include <array>
#include <cmath>

namespace
{
    constexpr int maxChannels = EngineLimits::maxChannels;
} // namespace

StftStretcher::StftStretcher (std::uint32_t seed)
    : stretcher (seed)
{
    stretcher.configure (channels, 5292, 1323);
    applyTranspose();
}

void StftStretcher::prepare (double rate, int32_t newChannels)
{
    const auto newSampleRate = static_cast<float> (rate);
    // A rate the stretcher cannot be shaped for (not finite, or too low) keeps what is running.
    const auto block = spectral::SplitResolutionStretch::defaultBlockSamples (newSampleRate);
    const auto interval = spectral::SplitResolutionStretch::defaultIntervalSamples (newSampleRate);
    if (! std::isfinite (newSampleRate) || ! spectral::SplitResolutionStretch::isUsableShape (newChannels, block, interval))
        return;

    const bool rateChanged = EngineLimits::differs (newSampleRate, sampleRate);
    const bool channelsChanged = newChannels != channels;
    channels = newChannels;
    sampleRate = newSampleRate;

    // reset() reads the channels and sampleRate members, so both must hold the new values before
    // it runs.
    if (rateChanged || channelsChanged)
        reset();
    // The library's tonality limit is a fraction of the sample rate.
    if (rateChanged)
        applyTranspose();
}

void StftStretcher::setPitchAndRatio (float newSemitones, float newRatio)
{
    if (EngineLimits::differs (newRatio, ratio))
        outputRemainder = 0.0;
    ratio = newRatio;

    if (EngineLimits::differs (newSemitones, semitones))
    {
        semitones = newSemitones;
        applyTranspose();
    }
}

void StftStretcher::applyTranspose() noexcept
{
    stretcher.setTransposeSemitones (semitones, tonalityLimitHz / sampleRate);
}

int StftStretcher::outputLengthFor (int inputSamples) noexcept
{
    const float product = ratio * static_cast<float> (inputSamples);
    // The negated comparison catches NaN as well as negative products; such a block yields nothing
    // and leaves the remainder alone.
    if (! (product >= 0.0f) || ! std::isfinite (product))
        return 0;

    // With ratio 1.5 and blocks of 101 samples, 151.5 rounds to 152 and carries -0.5; the next
    // block then gives 151, so 202 samples in make exactly 303 out.
    const double exact = static_cast<double> (product) + outputRemainder;
    // An empty input with -0.5 carried over would round to -1; the clamp yields 0 and the debt
    // stays in the remainder.
    const double produced = std::max (0.0, std::round (exact));
    outputRemainder = exact - produced;
    return static_cast<int> (produced);
}

void StftStretcher::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    const int inputSamples = input.getNumSamples();
    const int outputSamples = outputLengthFor (inputSamples);
    const int inputChannels = input.getNumChannels();

    if (output.getNumChannels() != inputChannels || output.getNumSamples() != outputSamples)
        output.setSize (inputChannels, outputSamples, false, false, true);

    jassert (inputChannels == channels && channels <= maxChannels);
    std::array<const float*, maxChannels> inputs {};
    std::array<float*, maxChannels> outputs {};
    // jassert checks only debug builds, so this bound is what keeps a wider buffer from
    // overrunning the pointer arrays.
    for (int c = 0; c < std::min (inputChannels, maxChannels); ++c)
    {
        inputs[static_cast<std::size_t> (c)] = input.getReadPointer (c);
        outputs[static_cast<std::size_t> (c)] = output.getWritePointer (c); // marks the buffer as not clear
    }
    stretcher.process (inputs.data(), inputSamples, outputs.data(), outputSamples);
}

void StftStretcher::reset()
{
    stretcher.presetDefault (channels, sampleRate);
    outputRemainder = 0.0;
}

int32_t StftStretcher::blockSamples() const
{
    return stretcher.blockSamples();
}

namespace
{
    // Half the block delays the input side, the other half the output side, which the ratio stretches.
    int32_t latencyOf (int32_t block, float ratio) noexcept
    {
        // A block of 5 at ratio 2 gives 3 + 4 = 7; at ratio 1 the two halves add up to the block,
        // odd lengths included.
        return (block - block / 2) + static_cast<int32_t> (static_cast<float> (block / 2) * ratio);
    }
}

int32_t StftStretcher::latencySamples() const
{
    return latencyOf (blockSamples(), ratio);
}

int32_t StftStretcher::latencyAt (float rate, float ratio) noexcept
{
    return latencyOf (spectral::SplitResolutionStretch::defaultBlockSamples (rate), ratio);
}
