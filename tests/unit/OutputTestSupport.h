/*
 * Makes noise, measures how far two buffers differ and describes the rates used as test
 * parameters. noiseSamples seeds a generator of its own, so equal arguments give equal noise.
 * noiseBuffer draws from the caller's generator, so successive calls go on with its sequence.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

// Test signals, comparisons and cases shared by the output chain's unit tests.

// Uniform noise in [-level, level].
template <typename Sample>
std::vector<Sample> noiseSamples (int count, Sample level, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<Sample> distribution (-level, level);
    std::vector<Sample> samples ((size_t) count);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

inline juce::AudioBuffer<float> noiseBuffer (juce::Random& random, int channels, int samples, float level)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    // nextFloat gives [0, 1), which becomes [-level, level). Draws go channel by channel, so
    // another shape spreads the same sequence differently.
    for (auto c = 0; c < channels; ++c)
        for (auto i = 0; i < samples; ++i)
            buffer.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Loops over a's shape, so b needs at least as many channels and samples.
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = 0.0f;
    for (auto c = 0; c < a.getNumChannels(); ++c)
        for (auto i = 0; i < a.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return difference;
}

// A sample rate and the limiter look-ahead it gives.
struct RateCase
{
    double sampleRate;
    int lookahead;
};

inline void PrintTo (const RateCase& rateCase, std::ostream* out) { *out << rateCase.sampleRate << " Hz"; }
