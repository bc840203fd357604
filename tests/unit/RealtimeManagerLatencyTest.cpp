#include "engine/RealtimeManager.h"

#include <gtest/gtest.h>

namespace
{
// The latency the processor reports before any audio has run is computed from the settings
// alone; it must be what the built engine then has.
TEST (RealtimeManagerLatency, ComputedFromTheSettingsAsTheBuiltEngineHasIt)
{
    struct Case
    {
        float sampleRate, speed, stretch;
        int32_t mode;
        bool limiterOff;
        int32_t expected;
    };
    const Case cases[] = {
        { 44100.0f, -12.0f, 1.0f, PlaybackMode::simple, false, 8158 },
        { 44100.0f, -12.0f, 1.0f, PlaybackMode::chop, true, 7938 },
        { 44100.0f, 0.0f, 0.5f, PlaybackMode::stretch, false, 8158 },
        { 44100.0f, 0.0f, 1.0f, PlaybackMode::simple, false, 5512 },
        { 48000.0f, -5.0f, 0.75f, PlaybackMode::stretch, false, -1 },
        { 96000.0f, -7.0f, 1.0f, 3, false, -1 }, // an unknown mode plays as simple
        { 0.0f, -12.0f, 1.0f, PlaybackMode::simple, false, 0 },
    };
    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.sampleRate = c.sampleRate;
        settings.numChannels = 2;
        settings.maxBlockSize = 512;
        settings.speed = c.speed;
        settings.stretch = c.stretch;
        settings.model.playbackMode = c.mode;
        settings.model.disableLimiter = c.limiterOff;
        RealtimeManager engine;
        engine.prepare (settings);
        EXPECT_EQ (RealtimeManager::latencyFor (settings), engine.readouts().latency()) << c.sampleRate << " " << c.speed << " " << c.stretch;
        if (c.expected >= 0)
        {
            EXPECT_EQ (RealtimeManager::latencyFor (settings), c.expected) << c.sampleRate << " " << c.speed << " " << c.stretch;
        }
    }
}
} // namespace
