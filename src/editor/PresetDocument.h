#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The contents of a preset file, which may come from anywhere: presets are shared between users.
namespace PresetDocument
{
inline constexpr std::size_t maxFileBytes = 256 * 1024;

// The file's document: at most maxFileBytes of UTF-8 XML (a byte order mark allowed) that the
// hardened reader accepts, so no document type declaration. Null for anything else.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);

// The preset's state: the document as a tree whose root is "PLUGINSTATE" with both
// "ParameterState" and "InternalState"; an invalid tree for anything else.
juce::ValueTree readTree (const juce::MemoryBlock& bytes);
} // namespace PresetDocument
