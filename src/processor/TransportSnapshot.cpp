/*
 * Turns each block's host position into atomics in the shared state, and packs those atomics into
 * a ChopTransport for the reader. update compares a position with where the previous block should
 * have ended, so it needs one call per block, in order; private fields carry the last position,
 * block length and cue between calls. isPlaying is both published and read back as the previous
 * play state. read touches only the shared state and changes nothing.
 */
#include "processor/TransportSnapshot.h"

#include <cstdlib>
#include <utility>

namespace
{
// Hosts round positions; a difference this small from the expected position is no jump.
constexpr int64_t jumpToleranceSamples = 4;

juce::Optional<double> finiteOrAbsent (const juce::Optional<double>& value) noexcept
{
    if (value.hasValue() && std::isfinite (*value))
        return value;
    return {};
}

std::optional<double> finiteValue (const std::atomic<bool>& present, const std::atomic<double>& value) noexcept
{
    const double v = value.load();
    if (present.load() && std::isfinite (v))
        return v;
    return std::nullopt;
}

// An absent value only lowers the flag. The field keeps its old number, so a reader must check the
// flag.
void publishOptional (const juce::Optional<double>& value, std::atomic<bool>& present, std::atomic<double>& field) noexcept
{
    present.store (value.hasValue());
    if (value.hasValue())
        field.store (*value);
}
} // namespace

TransportSnapshot::Edge TransportSnapshot::update (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept
{
    // Cleared before the early return, so a jump shows for one block only, even if the next block
    // brings no position.
    state.hostJumped.store (false);
    const bool wasCueing = std::exchange (cueing, false);
    if (! position.hasValue())
        return Edge::none;

    const bool playing = position->getIsPlaying();
    const bool wasPlaying = state.isPlaying.load();

    const auto hostSamples = position->getTimeInSamples();
    // Without a sample position from the host, only a transport that was already playing advances,
    // by the previous block's length; otherwise the position stays where it was.
    int64_t samplePosition = lastHostPosition;
    if (hostSamples.hasValue())
        samplePosition = *hostSamples;
    else if (playing && wasPlaying)
        samplePosition = lastHostPosition + lastBlockSamples;
    state.hostSamplePosition.store (static_cast<double> (samplePosition));
    state.hasHostSamplePosition.store (hostSamples.hasValue());

    // After position 1000 and a block of 512, 1512 is expected: 1515 gives a delta of 3 and
    // continues, 4000 gives 2488 and is a jump. Both last values must still be the old ones here.
    const auto delta = samplePosition - (lastHostPosition + lastBlockSamples);
    const bool continues = hostSamples.hasValue() && std::abs (delta) <= jumpToleranceSamples;
    const bool held = hostSamples.hasValue() && samplePosition == lastHostPosition;

    if (hostSamples.hasValue() && playing && wasPlaying && ! continues && ! held)
    {
        state.hostJumped.store (true);
        state.hostLastJumpSamples.store (static_cast<double> (delta));
    }

    publishOptional (finiteOrAbsent (position->getPpqPosition()), state.hasHostPpqPosition, state.hostPpqPosition);
    publishOptional (finiteOrAbsent (position->getPpqPositionOfLastBarStart()), state.hasHostBarStartPpq, state.hostBarStartPpq);

    juce::Optional<double> barCount;
    if (const auto bars = position->getBarCount())
        barCount = static_cast<double> (*bars) + barCountOffset;
    publishOptional (barCount, state.hasHostBarCount, state.hostBarCount);

    if (const auto bpm = finiteOrAbsent (position->getBpm()))
    {
        // A tempo of zero or less counts as absent.
        state.hasHostBpm.store (*bpm > 0.0);
        if (*bpm > 0.0)
            state.hostBpm.store (*bpm);
    }
    else
    {
        state.hasHostBpm.store (false);
    }

    const auto signature = position->getTimeSignature();
    const bool validSignature = signature.hasValue() && signature->numerator > 0 && signature->denominator > 0;
    state.hostTimeSignatureNumerator.store (validSignature ? signature->numerator : 4);
    state.hostTimeSignatureDenominator.store (validSignature ? signature->denominator : 4);

    lastHostPosition = samplePosition;
    lastBlockSamples = numSamples;
    state.isPlaying.store (playing);

    // A stop ends playback even where the host reports its last position moving on.
    cueing = ! playing && ! wasPlaying && hostSamples.hasValue() && ! held;
    const bool startsPlaying = playing && ! wasPlaying;
    // Stopped blocks of 512 reported at 512, 1024 and 1536 after 0 request one restart, at 512. A
    // start at 2048 then continues the cue and requests none.
    if ((startsPlaying || cueing) && ! (wasCueing && continues))
        state.transportStarted.store (true);

    if (startsPlaying)
        return Edge::started;
    return ! playing && wasPlaying ? Edge::stopped : Edge::none;
}

ChopTransport TransportSnapshot::read() const noexcept
{
    ChopTransport transport;
    transport.ppqPosition = finiteValue (state.hasHostPpqPosition, state.hostPpqPosition);
    transport.barStartPpq = finiteValue (state.hasHostBarStartPpq, state.hostBarStartPpq);
    transport.barCount = finiteValue (state.hasHostBarCount, state.hostBarCount);
    transport.bpm = finiteValue (state.hasHostBpm, state.hostBpm);

    const double position = state.hostSamplePosition.load();
    const bool usable = std::abs (position) <= ChopTransport::largestExactSample; // false for NaN too
    transport.reportsSamplePosition = usable && state.hasHostSamplePosition.load();
    // An extrapolated position is handed on too, with reportsSamplePosition false. An unusable one
    // becomes 0, as llround has no defined result for NaN.
    transport.samplePosition = usable ? std::llround (position) : 0;

    transport.numerator = state.hostTimeSignatureNumerator.load();
    transport.denominator = state.hostTimeSignatureDenominator.load();
    transport.jumped = state.hostJumped.load();
    return transport;
}
