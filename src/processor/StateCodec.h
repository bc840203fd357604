#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The host state encoding: the framework's binary XML block (magic, little-endian length,
// single-line UTF-8 XML text, a zero byte), which sessions saved by every earlier version use. Host state is outside input, so decoding checks everything a
// hostile or damaged block could hold before the XML parser sees it.
namespace StateCodec
{
// Deeper than any state this plug-in writes (three levels) by a wide margin, and far below the
// depth at which the framework's recursive parser would exhaust the stack.
inline constexpr int maximumXmlDepth = 32;

// The depth scan reads disguised markup (a "/>" inside a quoted value or a comment, closing
// tags inside a processing instruction) differently from the parser, so it alone cannot vouch
// for a hostile text. The parser can never nest deeper than the text has '<' characters: this
// bound holds whatever the markup, stays far below the stack's limit, and is over ten times
// the twenty that this plug-in's state holds.
inline constexpr int maximumXmlMarkup = 256;

juce::MemoryBlock encode (const juce::ValueTree& state);

// An invalid tree when the block is not a readable state.
juce::ValueTree decode (const void* data, size_t sizeInBytes);

// Parses XML text that may come from outside; nothing for malformed or over-deep text.
std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text);
} // namespace StateCodec
