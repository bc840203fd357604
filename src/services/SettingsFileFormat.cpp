#include "services/SettingsFileFormat.h"

#include "services/UntrustedXml.h"

namespace SettingsFileFormat
{
namespace
{
const juce::Identifier nameAttribute { "name" }, valueAttribute { "val" };

UntrustedXml::Limits fileLimits()
{
    UntrustedXml::Limits limits;
    limits.maxBytes = maxFileBytes;
    return limits;
}

// A value stored as an element sits two levels down in the file, which must stay readable.
UntrustedXml::Limits storedElementLimits()
{
    auto limits = fileLimits();
    limits.maxDepth -= 2;
    return limits;
}
// The framework writes an element that follows text in its parent as though lines were on, which
// with the single-line format means reading through a null pointer. Such a value is not read.
bool rendersOnOneLine (const juce::XmlElement& element)
{
    bool afterText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || ! rendersOnOneLine (*child))
            return false;
    }
    return true;
}
} // namespace

std::optional<juce::StringPairArray> parse (const juce::MemoryBlock& bytes)
{
    const auto document = UntrustedXml::parse (bytes.getData(), bytes.getSize(), fileLimits());
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return std::nullopt;

    juce::StringPairArray values (false);
    for (const auto* entry : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = entry->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* element = entry->getFirstChildElement();
        if (element != nullptr && ! rendersOnOneLine (*element))
            continue;

        values.set (name, element != nullptr ? element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : entry->getStringAttribute (valueAttribute));
    }
    return values;
}

std::unique_ptr<juce::XmlElement> toXml (const juce::StringPairArray& values)
{
    auto document = std::make_unique<juce::XmlElement> ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document->createNewChildElement ("VALUE");
        entry->setAttribute (nameAttribute, values.getAllKeys()[i]);

        const auto& value = values.getAllValues()[i];
        auto element = UntrustedXml::parse (value, storedElementLimits());
        if (element != nullptr && rendersOnOneLine (*element))
            entry->addChildElement (element.release());
        else
            entry->setAttribute (valueAttribute, value);
    }
    return document;
}
} // namespace SettingsFileFormat
