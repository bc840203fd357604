// The engine library in a program with the framework's audio and DSP modules only: if the
// engine needed the processor, the sections or a GUI module, this program would not build. It
// renders a few seconds at the slowest speed to show the engine works alone.
#include "engine/RealtimeManager.h"

#include <cmath>
#include <cstdio>

int main()
{
    EngineSettings settings;
    settings.speed = -12.0f;
    settings.sampleRate = 44100.0f;
    settings.numChannels = 2;
    settings.maxBlockSize = 512;

    RealtimeManager engine;
    engine.prepare (settings);

    juce::AudioBuffer<float> block (2, 512);
    juce::Random random (7);
    for (int i = 0; i < 400; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                block.setSample (c, s, random.nextFloat() - 0.5f);
        engine.update (settings);
        engine.process (block);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                if (! std::isfinite (block.getSample (c, s)))
                {
                    std::puts ("non-finite output");
                    return 1;
                }
    }

    const auto& readouts = engine.readouts();
    const bool lagging = std::abs (readouts.secondsBehindLive.load() - 400 * 512 / 44100.0f / 2.0f) < 0.05f;
    const bool latencyAgrees = readouts.latency() == RealtimeManager::latencyFor (settings);
    std::printf ("lag %.3f s, latency %d\n", readouts.secondsBehindLive.load(), readouts.latency());
    return lagging && latencyAgrees ? 0 : 1;
}
