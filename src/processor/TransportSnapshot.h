#pragma once

#include "engine/ChopGrid.h"
#include "processor/SharedStateBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Publishes the host transport into the shared state once per block: position (extrapolated
// when the host gives none), jumps, musical position, tempo, metre, and the play/stop edges.
// Values a host reports as non-finite count as absent.
class TransportSnapshot
{
public:
    enum class Edge
    {
        none,
        started,
        stopped
    };

    explicit TransportSnapshot (SharedStateBlock& sharedState) : state (sharedState) {}

    // Hosts that count bars from one (AAX) are corrected to count from zero.
    void setBarCountOffset (double offset) noexcept { barCountOffset = offset; }
    double getBarCountOffset() const noexcept { return barCountOffset; }

    Edge update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;

    // The published snapshot as the engine takes it: absent and non-finite values are absent.
    ChopTransport read() const noexcept;

private:
    SharedStateBlock& state;
    int64_t lastHostPosition = 0;
    int32_t lastBlockSamples = 0;
    double barCountOffset = 0.0;
};
