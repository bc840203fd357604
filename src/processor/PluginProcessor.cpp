#include "processor/PluginProcessor.h"

#include "processor/ParameterIds.h"
#include "resources/ProductName.h"

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    presetName.store ("Default Preset");
    createParameters();
    isReady.store (true);
    if (isStartupPending.load())
        startTimer (1000);
}

PluginProcessor::~PluginProcessor()
{
    stopTimer();
}

void PluginProcessor::createParameters()
{
    const auto semitoneRange = [] (float low, float high) { return juce::NormalisableRange<float> (low, high, 0.00001f); };

    auto speed = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::speed, 1 }, "Speed Semitone", semitoneRange (-12.0f, 0.0f), 0.0f);
    auto pitch = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::pitch, 1 }, "Pitch Semitone", semitoneRange (-12.0f, 12.0f), 0.0f);
    auto spindown = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParameterIds::spindown, 1 }, "Spin Down", false);
    auto stretch = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIds::stretch, 1 }, "Stretch Factor", semitoneRange (0.5f, 1.0f), 1.0f);

    speedParameter = speed.get();
    pitchParameter = pitch.get();
    spindownParameter = spindown.get();
    stretchParameter = stretch.get();

    addParameter (speed.release());
    addParameter (pitch.release());
    addParameter (spindown.release());
    addParameter (stretch.release());
}

const juce::String PluginProcessor::getName() const { return productName; }

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock&) {}
void PluginProcessor::setStateInformation (const void*, int) {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    const bool outputSupported = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return outputSupported && layout.getMainInputChannelSet() == output;
}

void PluginProcessor::timerCallback()
{
    stopTimer();
    if (hasHostTempo.load())
    {
        originalTempo.store (hostTempo.load());
        hostTempoDiffers.store (hostTempo.load() != originalTempo.load());
    }
    isStartupPending.store (false);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
