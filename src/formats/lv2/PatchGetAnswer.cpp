/*
 * Collects the parameter values a host asks for in one block's input and writes them as events at
 * the end of the output sequence. The constructor resolves the URIDs and builds `properties`, with
 * `asked` as a parallel array of flags. readRequests raises flags through ask, and appendAnswers,
 * called later in the block, writes one object for each raised flag and lowers it. The flags
 * persist between calls, so a request can wait for a later block.
 */
#include "formats/lv2/PatchGetAnswer.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The atom helpers declare their loop variables in parentheses, which the warnings we build
// with object to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
#include <lv2/patch/patch.h>

#include <algorithm>

// Keeps pointers to the processor's parameters, so the processor must outlive this object.
PatchGetAnswer::PatchGetAnswer (const juce::AudioProcessor& processor, const LV2_URID_Map& mapIn, const char* pluginUri)
    : map (mapIn)
{
    const auto urid = [this] (const char* uri) { return map.map (map.handle, uri); };
    pluginUrid = urid (pluginUri);
    atomObject = urid (LV2_ATOM__Object);
    atomBlank = urid (LV2_ATOM__Blank);
    atomSequence = urid (LV2_ATOM__Sequence);
    atomUrid = urid (LV2_ATOM__URID);
    patchGet = urid (LV2_PATCH__Get);
    patchSet = urid (LV2_PATCH__Set);
    patchSubject = urid (LV2_PATCH__subject);
    patchProperty = urid (LV2_PATCH__property);
    patchValue = urid (LV2_PATCH__value);

    // Each property is named as the wrapper names it in the plug-in's description: the plug-in's
    // URI, a colon and the parameter's identifier, escaped for a URI. Every parameter of ours
    // has an identifier.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
        {
            // With the URI "urn:x" and the identifier "gain level" this maps "urn:x:gain%20level".
            const auto uri = juce::String (pluginUri) + ":" + juce::URL::addEscapeChars (withId->paramID, true);
            properties.push_back ({ urid (uri.toRawUTF8()), parameter, dynamic_cast<const juce::RangedAudioParameter*> (parameter) });
        }
    // One flag per property, at the same index; sized here so the audio thread only writes into
    // it.
    asked.assign (properties.size(), 0);
}

void PatchGetAnswer::readRequests (const LV2_Atom_Sequence* input) noexcept
{
    if (input == nullptr || input->atom.type != atomSequence)
        return;

    for (auto* event = lv2_atom_sequence_begin (&input->body); ! lv2_atom_sequence_is_end (&input->body, input->atom.size, event);
         event = lv2_atom_sequence_next (event))
    {
        // Blank is the older type for objects and has the same layout.
        if (event->body.type != atomObject && event->body.type != atomBlank)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != patchGet)
            continue;

        // lv2_atom_object_get leaves the pointer of an absent key alone, so null must be set first
        // to mean "not given".
        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        lv2_atom_object_get (object, patchSubject, &subject, patchProperty, &property, 0);
        const auto aboutThePlugin = subject == nullptr
                                    || (subject->type == atomUrid
                                        && reinterpret_cast<const LV2_Atom_URID*> (subject)->body == pluginUrid);
        if (aboutThePlugin)
            ask (property);
    }
}

void PatchGetAnswer::ask (const LV2_Atom* property) noexcept
{
    if (property == nullptr)
    {
        std::fill (asked.begin(), asked.end(), 1);
        return;
    }
    // A property of another type is ignored, not taken as a request for everything.
    if (property->type != atomUrid)
        return;
    const auto wanted = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].urid == wanted)
            asked[i] = 1;
}

float PatchGetAnswer::valueOf (const Property& property) const noexcept
{
    // getValue is 0 to 1; 0.75 in a linear range of -12 to 12 becomes 6.
    const auto normalised = property.parameter->getValue();
    return property.ranged != nullptr ? property.ranged->convertFrom0to1 (normalised) : normalised;
}

void PatchGetAnswer::appendAnswers (LV2_Atom_Sequence* output, std::uint32_t capacity) noexcept
{
    if (output == nullptr || output->atom.type != atomSequence
        || std::find (asked.begin(), asked.end(), 1) == asked.end())
        return;

    // After the events already written, at the time of the last of them so that times never
    // go back.
    std::int64_t time = 0;
    for (auto* event = lv2_atom_sequence_begin (&output->body); ! lv2_atom_sequence_is_end (&output->body, output->atom.size, event);
         event = lv2_atom_sequence_next (event))
        time = event->time.frames;
    // The atom's size leaves out its 8-byte header, and events start at multiples of 8: a size of
    // 20 gives 8 + 24 = 32.
    const auto used = static_cast<std::uint32_t> (sizeof (LV2_Atom)) + lv2_atom_pad_size (output->atom.size);
    // Without this the unsigned `capacity - used` below could wrap to a huge buffer size.
    if (used >= capacity)
        return;

    auto* start = reinterpret_cast<std::uint8_t*> (output) + used;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    lv2_atom_forge_set_buffer (&forge, start, capacity - used);

    std::uint32_t written = 0;
    for (std::size_t i = 0; i < properties.size(); ++i)
    {
        if (asked[i] == 0)
            continue;
        LV2_Atom_Forge_Frame frame;
        // Each forge call returns 0 when the buffer is full, and && stops at the first failure.
        const auto fits = lv2_atom_forge_frame_time (&forge, time) != 0
                          && lv2_atom_forge_object (&forge, &frame, 0, patchSet) != 0
                          && lv2_atom_forge_key (&forge, patchProperty) != 0
                          && lv2_atom_forge_urid (&forge, properties[i].urid) != 0
                          && lv2_atom_forge_key (&forge, patchValue) != 0
                          && lv2_atom_forge_float (&forge, valueOf (properties[i])) != 0;
        if (! fits)
            break;
        lv2_atom_forge_pop (&forge, &frame);
        // Counts whole answers only. One takes 72 bytes, so with 100 left the second breaks off,
        // stays outside `written` and keeps its flag.
        written = forge.offset;
        asked[i] = 0;
    }
    // The padding before the first answer belongs to the size too: 20 bytes and one answer make 24
    // + 72 = 96.
    output->atom.size = lv2_atom_pad_size (output->atom.size) + written;
}
