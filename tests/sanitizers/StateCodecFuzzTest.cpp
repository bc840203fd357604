// Host state is outside input. Built with the address and undefined-behaviour sanitizers, this
// feeds thousands of damaged blocks through the decoder so that any out-of-bounds read or
// overflow on the way to the XML parser fails the run.
#include "processor/StateCodec.h"
#include "services/UntrustedXml.h"
#include "support/ScopedWatchdog.h"

#include <gtest/gtest.h>
#include <random>

namespace
{
juce::MemoryBlock representativeState()
{
    juce::ValueTree root ("PLUGINSTATE");
    root.setProperty ("version", 1, nullptr);
    juce::ValueTree parameters ("ParameterState"), internal ("InternalState");
    for (auto* name : { "SpeedTree", "PitchTree", "StretchTree", "SpindownTree" })
    {
        juce::ValueTree leaf (name);
        leaf.setProperty ("version", 1, nullptr);
        leaf.setProperty ("value", -3.25, nullptr);
        parameters.appendChild (leaf, nullptr);
    }
    juce::ValueTree preset ("PresetTree");
    preset.setProperty ("version", 1, nullptr);
    preset.setProperty ("presetName", juce::String::fromUTF8 ("Caf\xc3\xa9 \"&<>\""), nullptr);
    internal.appendChild (preset, nullptr);
    root.appendChild (parameters, nullptr);
    root.appendChild (internal, nullptr);
    return StateCodec::encode (root);
}

// Walks every node and property, as the appliers would.
size_t visit (const juce::ValueTree& tree)
{
    size_t seen = 1;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        seen += tree[tree.getPropertyName (i)].toString().length() > 0 ? 1 : 0;
    for (const auto& child : tree)
        seen += visit (child);
    return seen;
}

TEST (StateCodecFuzz, DamagedAndTruncatedBlocksNeverReadOutOfBounds)
{
    const auto good = representativeState();
    ASSERT_TRUE (StateCodec::decode (good.getData(), good.getSize()).isValid());

    std::mt19937 random (20261216);
    for (int trial = 0; trial < 20000; ++trial)
    {
        // Each trial owns exactly the bytes it claims, so the sanitizer sees any overrun.
        const auto size = trial % 4 == 0 ? random() % (good.getSize() + 1) : good.getSize();
        std::vector<uint8_t> bytes (static_cast<const uint8_t*> (good.getData()), static_cast<const uint8_t*> (good.getData()) + size);
        const int edits = static_cast<int> (random() % 6);
        for (int e = 0; e < edits && ! bytes.empty(); ++e)
            bytes[random() % bytes.size()] = static_cast<uint8_t> (random());
        if (trial % 7 == 0 && bytes.size() > 8)
            bytes[4 + random() % 4] = 0xff; // lengths far beyond the block, or negative

        const auto tree = StateCodec::decode (bytes.data(), bytes.size());
        if (tree.isValid())
            visit (tree);
    }
}

TEST (StateCodecFuzz, DeepNestingIsRejectedBeforeParsing)
{
    for (const int depth : { UntrustedXml::Limits().maxDepth + 1, 1000, 100000 })
        EXPECT_EQ (StateCodec::parseXml (juce::String::repeatedString ("<a>", depth)), nullptr) << depth;
    EXPECT_NE (StateCodec::parseXml ("<a><b/><c><!-- <d><d><d> --></c></a>"), nullptr);
}
// The framework's reader never returned from the first (a processing instruction followed by
// text, well-formed: it reads as an element "a", which no applier takes) and read past the end
// of the second (a character reference cut short, which is no document).
TEST (StateCodecFuzz, ChunksThatStalledOrOverranTheFrameworksReaderReturnAtOnce)
{
    struct Case { const char* hex; const char* type; };
    const Case cases[] = { { "564332210d0000003c613e3c3f783f3e623c2f613e00", "a" },
                           { "56433221060000003c613e26237800", nullptr } };

    const ScopedWatchdog watchdog ("decoding chunks that stalled the framework's reader");
    for (const auto& c : cases)
    {
        juce::MemoryBlock chunk;
        chunk.loadFromHexString (c.hex);
        const auto tree = StateCodec::decode (chunk.getData(), chunk.getSize());
        EXPECT_EQ (tree.isValid(), c.type != nullptr) << c.hex;
        if (c.type != nullptr)
            EXPECT_EQ (tree.getType().toString(), c.type) << c.hex;
    }
}
} // namespace
