// The host's state chunk, as setStateInformation receives it: decoded, then every property read
// the way the state appliers read numbers, and an accepted state must survive another save and
// restore unchanged.
#include "processor/StateCodec.h"
#include "services/NumberText.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Reads each property as the appliers would once the guard lets it through, so that the
// sanitizers see any overflow the guard misses.
void readNumbers (const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto text = tree[tree.getPropertyName (i)].toString();
        if (NumberText::fitsFrameworkReaders (text.getCharPointer(), NumberText::largestFor32Bits))
            (void) text.getIntValue();
        if (NumberText::fitsFrameworkReaders (text.getCharPointer(), NumberText::anyIntegerPart))
            (void) text.getDoubleValue();
    }
    for (const auto& child : tree)
        readNumbers (child);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto tree = StateCodec::decode (data, size);
    if (! tree.isValid())
        return 0;

    readNumbers (tree);
    const auto saved = StateCodec::encode (tree);
    if (! StateCodec::decode (saved.getData(), saved.getSize()).isEquivalentTo (tree))
        std::abort();
    return 0;
}
