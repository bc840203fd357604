#pragma once

#include <juce_core/juce_core.h>

// The one reader for XML that comes from outside the program: host sessions, preset files and
// the settings file. It builds the same element tree as the framework's reader for every
// document the plug-in writes, but the parsing is the system's XML library, which always
// terminates and stays inside its input. A document type declaration refuses the whole
// document, so no entity is ever defined or fetched; limits on size, depth and attributes keep
// the work and the framework's recursive tree code bounded.
namespace UntrustedXml
{
struct Limits
{
    // Far above anything the plug-in writes (a state is a few kilobytes).
    std::size_t maxBytes = 1024 * 1024;

    // The plug-in's trees are three levels deep; the tree code that follows recurses once per
    // level, so the bound keeps it far from the stack's end.
    int maxDepth = 32;

    // Attributes are added one by one, each looking at those before it.
    int maxAttributesPerElement = 256;
};

// The document's outermost element, or null unless the bytes are UTF-8 text (a leading byte
// order mark is skipped) without zero bytes, within the limits and well-formed up to the end of
// that element. What follows the element is not read, as with the framework's reader.
std::unique_ptr<juce::XmlElement> parse (const void* utf8, std::size_t sizeInBytes, const Limits& limits = {});

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = {});
} // namespace UntrustedXml
