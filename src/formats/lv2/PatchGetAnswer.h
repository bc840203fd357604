#pragma once

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

namespace juce
{
class AudioProcessor;
class AudioProcessorParameter;
class RangedAudioParameter;
} // namespace juce

/** Answers a host's patch:Get with a patch:Set of each parameter's value.

    A host asks for the values of the plug-in's properties with a patch:Get, naming one property
    or none (all of them), and shows them in its generic controls only once answered. The
    framework's LV2 wrapper sends a patch:Set only for a value that changed and leaves a patch:Get
    unanswered; this reads the block's requests before the wrapper runs and appends the answers,
    in the wrapper's own form (the property's URID and its value as a float in the parameter's
    own units), to the events the wrapper wrote.

    Built on the message thread; readRequests and appendAnswers run on the audio thread and
    neither allocate nor lock. */
class PatchGetAnswer
{
public:
    PatchGetAnswer (const juce::AudioProcessor& processor, const LV2_URID_Map& map, const char* pluginUri);

    /** Notes the parameters the block's input events ask for. */
    void readRequests (const LV2_Atom_Sequence* input) noexcept;

    /** Appends a patch:Set for each parameter asked for to `output`, after the events already in
        it, as far as `capacity` bytes from its start allow; what does not fit stays asked for
        the next block. */
    void appendAnswers (LV2_Atom_Sequence* output, std::uint32_t capacity) noexcept;

private:
    struct Property
    {
        LV2_URID urid;
        const juce::AudioProcessorParameter* parameter;
        const juce::RangedAudioParameter* ranged;
    };

    float valueOf (const Property&) const noexcept;
    void ask (const LV2_Atom* property) noexcept;

    LV2_URID_Map map;
    std::vector<Property> properties;
    std::vector<char> asked;
    LV2_URID pluginUrid, atomObject, atomBlank, atomSequence, atomUrid, patchGet, patchSet, patchSubject,
        patchProperty, patchValue;
};
