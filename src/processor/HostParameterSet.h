#pragma once

#include "processor/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The processor's host parameters, made from the table in processor/HostParameters.h, and for
// each whether a host change gesture is open on it. The processor owns the parameter objects
// (the framework's rule); this set reads them and writes them only through their state trees.
class HostParameterSet
{
public:
    // Creates every declared parameter and hands it to `processor`, in the table's order, which
    // gives the host its indices.
    void createIn (juce::AudioProcessor& processor);

    // The current value in the parameter's own units, a toggle's as 0 or 1. Any thread.
    float value (HostParameter) const noexcept;

    // The value as a settings field of type T takes it: a bool is true from 0.5 up. Any thread.
    template <typename T>
    T valueAs (HostParameter which) const noexcept
    {
        if constexpr (std::is_same_v<T, bool>)
            return value (which) >= 0.5f;
        else
            return static_cast<T> (value (which));
    }

    // The parameter as the host knows it, e.g. for the host's own menu of it.
    const juce::RangedAudioParameter& parameter (HostParameter which) const { return *parameters[parameterInfo (which).index()]; }

    // The parameter's leaf tree with its current value, and the parameter set from such a tree
    // (see processor/StateTree.h); neither touches a gesture.
    juce::ValueTree buildTree (HostParameter) const;
    void applyTree (HostParameter, const juce::ValueTree&);

    // Applies the tree inside a host change gesture: the one held open on the parameter, or one
    // of its own around the write. Message thread.
    void applyTreeWithinGesture (HostParameter, const juce::ValueTree&);

    // A gesture held open across several writes (a slider drag). Opening one that is open and
    // closing one that is not do nothing. Message thread.
    bool isGestureOpen (HostParameter which) const noexcept { return gestureOpen[parameterInfo (which).index()]; }
    void openGesture (HostParameter);
    void closeGestureIfOpen (HostParameter);

private:
    std::array<juce::RangedAudioParameter*, numHostParameters> parameters {};
    std::array<bool, numHostParameters> gestureOpen {};
};
