#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The host state encoding: the framework's binary XML block (magic, little-endian length,
// single-line UTF-8 XML text, a zero byte), which sessions saved by every earlier version use.
// Host state is outside input: the block is read within its own bounds and its text goes to
// the hardened reader, never to the framework's.
namespace StateCodec
{
juce::MemoryBlock encode (const juce::ValueTree& state);

// An invalid tree when the block is not a readable state.
juce::ValueTree decode (const void* data, size_t sizeInBytes);

// Parses XML text that may come from outside; nothing for malformed or over-deep text.
// The same reader as decode uses.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);
} // namespace StateCodec
