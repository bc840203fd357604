#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace platform
{
// A stand-alone application has no host transport. Live input is meant to be processed the
// moment it arrives, so the stand-alone build behaves as if a transport were always playing;
// it reports nothing else (no tempo, position or metre).
inline juce::AudioPlayHead::PositionInfo standaloneTransportPosition()
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    return info;
}
} // namespace platform
