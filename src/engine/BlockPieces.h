#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

// Hands a block to process (piece, pieceStart) as consecutive views of at most maxLength
// samples on its first numChannels channels, so that units sized for a prepared block length
// never see a longer one. The views share the block's memory; with at most 16 channels they
// allocate nothing.
template <typename Process>
void forEachPiece (juce::AudioBuffer<float>& block, int numChannels, int maxLength, Process&& process) noexcept
{
    for (int start = 0; start < block.getNumSamples(); start += maxLength)
    {
        const int length = std::min (maxLength, block.getNumSamples() - start);
        juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), numChannels, start, length);
        process (piece, start);
    }
}
