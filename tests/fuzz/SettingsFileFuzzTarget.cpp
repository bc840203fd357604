// The per-user settings file's bytes, as the settings store reads them. Whatever it accepts, it
// writes so that the next read finds the same keys, and from then on the same values.
#include "services/SettingsFileFormat.h"

#include <cstdint>
#include <cstdlib>

namespace
{
juce::MemoryBlock written (const juce::StringPairArray& values)
{
    juce::MemoryOutputStream out;
    SettingsFileFormat::toXml (values)->writeTo (out, juce::XmlElement::TextFormat());
    return out.getMemoryBlock();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto first = SettingsFileFormat::parse (juce::MemoryBlock (data, size));
    if (! first.has_value())
        return 0;

    const auto second = SettingsFileFormat::parse (written (*first));
    if (! second.has_value() || second->getAllKeys() != first->getAllKeys())
        std::abort();

    const auto third = SettingsFileFormat::parse (written (*second));
    if (! third.has_value() || *third != *second)
        std::abort();
    return 0;
}
