#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host change gesture brackets every parameter write the user makes. A slider drag keeps one
// open from drag start to drag end and records that in the parameter's flag; a write made
// inside it joins it, any other write gets a gesture of its own.
namespace ParameterGesture
{
template <typename Write>
void writeWithin (juce::AudioProcessorParameter* parameter, bool& gestureActive, Write&& write)
{
    if (gestureActive)
    {
        write();
        return;
    }

    if (parameter != nullptr)
    {
        gestureActive = true;
        parameter->beginChangeGesture();
    }
    write();
    if (parameter != nullptr && gestureActive)
    {
        gestureActive = false;
        parameter->endChangeGesture();
    }
}

inline void endIfOpen (juce::AudioProcessorParameter* parameter, bool& gestureActive)
{
    if (parameter != nullptr && gestureActive)
    {
        gestureActive = false;
        parameter->endChangeGesture();
    }
}
} // namespace ParameterGesture
