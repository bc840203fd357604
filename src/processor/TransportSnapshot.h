#pragma once

#include "engine/ChopGrid.h"
#include "processor/SharedStateBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Publishes the host transport into the shared state once per block: position (extrapolated
// when the host gives none), jumps, musical position, tempo, metre, and the play/stop edges.
// Values a host reports as non-finite count as absent.
//
// Hosts that compensate latency feed the material that precedes a start during a pre-roll
// before their transport rolls, and they report it in two ways: stopped while the position
// moves on block by block, or playing while the position stays where playback will begin.
// Both are the start of the material. A stopped host whose position moves is cueing: the
// engine restarts there and takes in the input while the output still passes it, and a start
// that continues a cue keeps what the engine took in. A position held while playing is no jump.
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

    // The last update found the host stopped with its position moving.
    bool isCueing() const noexcept { return cueing; }

    // The published snapshot as the engine takes it: absent and non-finite values are absent.
    ChopTransport read() const noexcept;

private:
    SharedStateBlock& state;
    int64_t lastHostPosition = 0;
    int32_t lastBlockSamples = 0;
    double barCountOffset = 0.0;
    bool cueing = false;
};
