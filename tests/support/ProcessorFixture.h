#pragma once

#include "processor/PluginProcessor.h"
#include "render/FakePlayHead.h"

#include <gtest/gtest.h>

// A processor prepared as a host would prepare it, under a fake transport the test controls.
class TestHost
{
public:
    void prepare (double sampleRate, int blockSize, int channels = 2, render::FakePlayHead::Settings settings = {})
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        playHead = std::make_unique<render::FakePlayHead> (settings, sampleRate);
        processor.setPlayHead (playHead.get());
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (channels, blockSize);
    }

    // Runs one block of the given constant value and advances the transport.
    void runBlock (float value = 0.5f)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
        processBuffer();
    }

    // Runs one block of a 220 Hz sine that continues from block to block.
    void runSineBlock()
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++sinePhase)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, 0.5f * std::sin (0.0313f * static_cast<float> (sinePhase)));
        processBuffer();
    }

    void processBuffer()
    {
        processor.processBlock (buffer, midi);
        playHead->advance (buffer.getNumSamples());
    }

    static void pumpMessages (int milliseconds = 20)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    PluginProcessor processor;
    std::unique_ptr<render::FakePlayHead> playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int64_t sinePhase = 0;
};

class ProcessorFixture : public ::testing::Test, public TestHost
{
};
