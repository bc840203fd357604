/*
 * Turns a state tree into a length-prefixed XML block and back. Writing puts a placeholder length
 * first and patches it once the text is in place; reading checks the header, narrows the text to
 * the bytes present and only then parses it. Either direction gives an empty result when it cannot
 * go on.
 */
#include "processor/StateCodec.h"

#include "services/UntrustedXml.h"

namespace StateCodec
{
namespace
{
constexpr uint32_t magicNumber = 0x21324356;
constexpr size_t headerSize = 8;
} // namespace

juce::MemoryBlock encode (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    const auto xml = state.createXml();
    if (xml == nullptr)
        return block;
    {
        // The inner scope ends the stream before the block is measured: its destructor trims the
        // block to the bytes written.
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (magicNumber));
        out.writeInt (0); // the text length, filled in below
        xml->writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    // Header and closing zero are not counted: a 108-byte block states 99.
    const auto textLength = static_cast<uint32_t> (block.getSize() - headerSize - 1);
    auto* lengthBytes = static_cast<uint8_t*> (block.getData()) + 4;
    for (int i = 0; i < 4; ++i)
        lengthBytes[i] = static_cast<uint8_t> (textLength >> (8 * i));
    return block;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text)
{
    return UntrustedXml::parse (text);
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
    // A stated 500 in a 108-byte block is cut to 100, then to 99 at the zero byte.
    auto textLength = std::min (static_cast<size_t> (statedLength), sizeInBytes - headerSize);
    textLength = static_cast<size_t> (std::find (textStart, textStart + textLength, '\0') - textStart);

    if (auto xml = UntrustedXml::parse (textStart, textLength))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
} // namespace StateCodec
