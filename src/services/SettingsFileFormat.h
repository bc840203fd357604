#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The settings file's format, the framework's XML properties file: a "PROPERTIES" element with
// one "VALUE" element per key, holding the key in "name" and the value in "val", or, when the
// value is itself an XML element, that element as its child. The file is read by the hardened
// reader, since anything may have been written into it.
namespace SettingsFileFormat
{
inline constexpr std::size_t maxFileBytes = 256 * 1024;

// The values in file order, keys matched case-sensitively, a later entry replacing an earlier
// one; nothing when the bytes are not a settings document.
std::optional<juce::StringPairArray> parse (const juce::MemoryBlock& bytes);

// The document holding the values, as the framework's properties file writes it.
std::unique_ptr<juce::XmlElement> toXml (const juce::StringPairArray& values);
} // namespace SettingsFileFormat
