/*
 * Turns the raw bytes of a preset file into XML and then into a state tree, giving null or an
 * invalid tree, not an error, when a step fails.
 */
#include "editor/PresetDocument.h"

#include "processor/StateIds.h"
#include "services/UntrustedXml.h"

namespace PresetDocument
{
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes)
{
    UntrustedXml::Limits limits;
    limits.maxBytes = maxFileBytes;
    return UntrustedXml::parse (bytes.getData(), bytes.getSize(), limits);
}

juce::ValueTree readTree (const juce::MemoryBlock& bytes)
{
    const auto xml = parse (bytes);
    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    // Also catches a failed conversion, since an invalid tree has no type.
    if (! tree.hasType (StateIds::PLUGINSTATE)
        || ! tree.getChildWithName (StateIds::ParameterState).isValid()
        || ! tree.getChildWithName (StateIds::InternalState).isValid())
        return {};
    return tree;
}
} // namespace PresetDocument
