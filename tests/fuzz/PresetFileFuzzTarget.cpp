// A preset file's bytes, as the preset load reads them: a preset accepted once must read back
// the same after it is written again as the preset manager writes it.
#include "editor/PresetDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    (void) PresetDocument::parse (bytes);

    const auto tree = PresetDocument::readTree (bytes);
    if (! tree.isValid())
        return 0;

    juce::MemoryOutputStream written;
    tree.createXml()->writeTo (written, juce::XmlElement::TextFormat());
    if (! PresetDocument::readTree (written.getMemoryBlock()).isEquivalentTo (tree))
        std::abort();
    return 0;
}
