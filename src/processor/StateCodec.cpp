#include "processor/StateCodec.h"

namespace StateCodec
{
namespace
{
constexpr uint32_t magicNumber = 0x21324356;
constexpr size_t headerSize = 8;

// The deepest element nesting of the text, found without recursion. Markup inside comments,
// CDATA sections and processing instructions does not count.
int elementDepth (juce::StringRef text)
{
    int depth = 0, deepest = 0;
    auto p = text.text;
    const auto skipPast = [&p] (const char* terminator) {
        const auto found = juce::CharacterFunctions::find (p, juce::CharPointer_ASCII (terminator));
        p = found.isEmpty() ? found : found + (int) strlen (terminator);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        ++p;
        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
            skipPast ("-->");
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
            skipPast ("]]>");
        else if (*p == '?' || *p == '!')
            skipPast (">");
        else if (*p == '/')
        {
            --depth;
            skipPast (">");
        }
        else
        {
            deepest = std::max (deepest, ++depth);
            // An element that closes itself does not deepen what follows it.
            juce::juce_wchar previous = 0;
            while (! p.isEmpty() && *p != '>')
                previous = p.getAndAdvance();
            if (previous == '/')
                --depth;
        }
    }
    return deepest;
}

int markupCount (juce::StringRef text)
{
    int count = 0;
    for (auto p = text.text; ! p.isEmpty(); ++p)
        if (*p == '<')
            ++count;
    return count;
}
} // namespace

juce::MemoryBlock encode (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    const auto xml = state.createXml();
    if (xml == nullptr)
        return block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (magicNumber));
        out.writeInt (0); // the text length, filled in below
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    const auto textLength = static_cast<uint32_t> (block.getSize() - headerSize - 1);
    auto* lengthBytes = static_cast<uint8_t*> (block.getData()) + 4;
    for (int i = 0; i < 4; ++i)
        lengthBytes[i] = static_cast<uint8_t> (textLength >> (8 * i));
    return block;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    if (text.isEmpty() || markupCount (text) > maximumXmlMarkup || elementDepth (text) > maximumXmlDepth)
        return nullptr;
    return juce::XmlDocument::parse (text);
}

juce::ValueTree decode (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto statedLength = static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (statedLength <= 0)
        return {};

    const auto* textStart = bytes + headerSize;
    auto textLength = std::min (static_cast<size_t> (statedLength), sizeInBytes - headerSize);
    textLength = static_cast<size_t> (std::find (textStart, textStart + textLength, '\0') - textStart);
    if (! juce::CharPointer_UTF8::isValidString (textStart, static_cast<int> (textLength)))
        return {};

    if (auto xml = parseXml (juce::String::fromUTF8 (textStart, static_cast<int> (textLength))))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
} // namespace StateCodec
