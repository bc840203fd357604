/*
 * Checks saving and restoring a processor's whole state through the host's two entry points,
 * getStateInformation and setStateInformation. Most tests give a source processor non-default
 * values, save it to a block, restore that block elsewhere and compare a second save byte for
 * byte. The calling thread matters: on the test's own thread a restore is complete on return,
 * while from another thread the parameters change at once and the model waits until posted
 * messages are dispatched. The later tests feed in damaged, deeply nested, stalling or numerically
 * oversized input and check that fields stay within range or keep their values.
 */
#include "processor/PluginProcessor.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "processor/StateCodec.h"
#include "processor/StateTree.h"
#include "support/MessageLoop.h"
#include "support/ScopedWatchdog.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace
{
juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Works on whichever thread calls it. On the test's own thread the model can be checked straight
// after; inside onHostThread it still holds its old values until deliverPostedMessages runs.
void restore (PluginProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Joins before returning, so lambdas may capture locals by reference and the results can be read
// without locks. The calling thread is blocked meanwhile and dispatches nothing, so work posted by
// the action is still pending when this returns.
template <typename Action>
void onHostThread (Action&& action)
{
    std::thread host (std::forward<Action> (action));
    host.join();
}

// Lets the message thread apply what the host threads posted to it.
void deliverPostedMessages() { EXPECT_TRUE (dispatchPostedMessages()) << "the message loop stalled"; }

// setValueNotifyingHost takes a normalised 0 to 1 value, hence the convertTo0to1 around each value
// in real units. The model fields are written straight into the shared atomics, with values that
// differ from their defaults (playbackMode 4 rather than 1, chopLengthId 2 rather than 5), so a
// field lost in a restore changes the next save.
void customise (PluginProcessor& p, const juce::String& name, float speed)
{
    render::floatParameter (p, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (p, HostParameter::speed)->convertTo0to1 (speed));
    render::floatParameter (p, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (p, HostParameter::pitch)->convertTo0to1 (5.5f));
    render::floatParameter (p, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (p, HostParameter::stretch)->convertTo0to1 (0.75f));
    render::toggleParameter (p, HostParameter::spindown)->setValueNotifyingHost (1.0f);
    TestAccess::sharedState (p).UseReverb.store (true);
    TestAccess::sharedState (p).ReverbType.store (2);
    TestAccess::sharedState (p).disableGainReduction.store (true);
    TestAccess::sharedState (p).originalKey.store (9);
    TestAccess::sharedState (p).originalTempo.store (101.5f);
    TestAccess::sharedState (p).isPresetDirty.store (true);
    TestAccess::sharedState (p).presetName.store (name);
    TestAccess::sharedState (p).playbackMode.store (4);
    TestAccess::sharedState (p).chopLengthId.store (2);
    TestAccess::sharedState (p).chopSmoothMs.store (40.0f);
    TestAccess::sharedState (p).spindownEngine.store (0);
    // The stores above go straight to the atomics, so the serialized copy must be refreshed here;
    // a save from another thread is served from that copy.
    p.refreshSerializedInternalState();
}

TEST (StateSaveRestore, FormatIsTheFrameworksBinaryXml)
{
    PluginProcessor p;
    const auto block = save (p);
    // Nine bytes are framing: a four-byte marker, a four-byte little-endian length and a closing
    // zero. A block of 109 bytes must therefore state a length of 100.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PLUGINSTATE"));
}

TEST (StateSaveRestore, RoundTripIsByteIdenticalAndRestoresEveryField)
{
    PluginProcessor source;
    // The quotes, ampersand and angle brackets would break the XML, or come back altered, if the
    // name were not escaped on save and unescaped on restore.
    customise (source, "Mine \"&<>\" preset", -7.25f);
    const auto saved = save (source);

    PluginProcessor target;
    const auto counterBefore = target.state().stateChangeCounter.load();
    restore (target, saved);
    // Comparing whole blocks covers the fields that have no check of their own below.
    EXPECT_EQ (save (target), saved);
    EXPECT_EQ (target.state().presetName.load(), "Mine \"&<>\" preset");
    EXPECT_NEAR (render::floatParameter (target, HostParameter::speed)->get(), -7.25f, 1.0e-4f);
    EXPECT_TRUE (render::toggleParameter (target, HostParameter::spindown)->get());
    EXPECT_EQ (target.state().stateChangeCounter.load(), counterBefore + 1);
}

TEST (StateSaveRestore, OffThreadSaveServesTheCacheWithLiveParameters)
{
    PluginProcessor p;
    customise (p, "Edited", -3.0f);
    // Changed after customise refreshed the cached state, and not refreshed again. The cache still
    // dates from speed -3, so the other thread's save matches only if it takes the current
    // parameter value of -1.
    render::floatParameter (p, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (p, HostParameter::speed)->convertTo0to1 (-1.0f));

    juce::MemoryBlock offThread;
    onHostThread ([&] { offThread = save (p); });
    EXPECT_EQ (offThread, save (p));
}

TEST (StateSaveRestore, OffThreadRestoreAppliesParametersAtOnceAndTheModelLater)
{
    PluginProcessor source;
    customise (source, "Deferred", -4.0f);
    const auto saved = save (source);

    PluginProcessor p;
    onHostThread ([&] { restore (p, saved); });
    // No message has been dispatched yet: the parameter already has the restored value while the
    // preset name is still that of a new processor.
    EXPECT_NEAR (render::floatParameter (p, HostParameter::speed)->get(), -4.0f, 1.0e-4f);
    EXPECT_EQ (p.state().presetName.load(), "Default Preset");

    juce::MemoryBlock savedBeforeDelivery;
    onHostThread ([&] { savedBeforeDelivery = save (p); });
    EXPECT_EQ (savedBeforeDelivery, saved); // an unapplied restore is handed back unchanged

    deliverPostedMessages();
    EXPECT_EQ (p.state().presetName.load(), "Deferred");
    EXPECT_EQ (save (p), saved);
}

TEST (StateSaveRestore, TwoOffThreadRestoresCollapseIntoTheNewest)
{
    PluginProcessor a, b;
    customise (a, "A", -2.0f);
    customise (b, "B", -9.0f);
    const auto stateA = save (a), stateB = save (b);

    PluginProcessor p;
    const auto counterBefore = p.state().stateChangeCounter.load();
    // Both restores run before any message is dispatched, so the second arrives while the first is
    // still pending.
    onHostThread ([&] {
        restore (p, stateA);
        restore (p, stateB);
    });
    deliverPostedMessages();
    EXPECT_EQ (p.state().presetName.load(), "B");
    EXPECT_NEAR (render::floatParameter (p, HostParameter::speed)->get(), -9.0f, 1.0e-4f);
    // One step rather than two shows that state A was never applied to the model separately.
    EXPECT_EQ (p.state().stateChangeCounter.load(), counterBefore + 1);
}

TEST (StateSaveRestore, EmptyRestoresApplyNothing)
{
    PluginProcessor p;
    const auto counterBefore = p.state().stateChangeCounter.load();
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (p.state().stateChangeCounter.load(), counterBefore);

    // The same empty input with a non-null pointer and from another thread. Messages are
    // dispatched before the check so that a wrongly posted restore would have run by then.
    onHostThread ([&] { p.setStateInformation ("", 0); });
    deliverPostedMessages();
    EXPECT_EQ (p.state().stateChangeCounter.load(), counterBefore);
}

TEST (StateSaveRestore, ATreeWithoutOneGroupOnlyCountsTheChange)
{
    PluginProcessor p;
    juce::ValueTree partial ("PLUGINSTATE");
    // Only the parameter group is added; the internal state group is absent. The mode is set to 5,
    // which is not its default, so that a reset to defaults would be noticed.
    partial.appendChild (p.createParameterStateTree(), nullptr);
    TestAccess::sharedState (p).playbackMode.store (5);
    const auto counterBefore = p.state().stateChangeCounter.load();
    p.applyPluginState (partial);
    EXPECT_EQ (p.state().playbackMode.load(), 5);
    EXPECT_EQ (p.state().stateChangeCounter.load(), counterBefore + 1);
}

// Host state is outside input. Damaged, truncated, hostile and random blocks must never crash
// and never leave a field outside what its readers accept.
TEST (StateSaveRestore, DamagedBlocksAreRejectedSafely)
{
    PluginProcessor source;
    customise (source, "Fuzz", -6.0f);
    const auto good = save (source);

    // Well-formed nesting far deeper than any state, which a recursive parser must never be
    // handed, plainly and disguised: a "/>" inside a quoted value or a comment, or closing tags
    // inside a processing instruction, must not pass for the end of an element.
    const auto n = [] (const char* piece) { return juce::String::repeatedString (piece, 1000); };
    // In the last body the 1000 closing tags inside the processing instruction would take a naive
    // depth counter to -1000, and the 1000 real openings would only bring it back to 0, hiding the
    // true depth.
    for (const auto& body : { n ("<a>") + n ("</a>"), n ("<a x=\"/>\">") + n ("</a>"), n ("<a <!-- /> --> >") + n ("</a>"),
                              "<?p " + n ("</a>") + " ?>" + n ("<a>") + n ("</a>") })
    {
        const juce::String text = "<?xml version=\"1.0\"?>" + body;
        juce::MemoryBlock deep;
        juce::MemoryOutputStream out (deep, false);
        // The framing is written by hand with a correct marker, length and closing zero, so a
        // refusal is due to the nesting and not to a bad header.
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
        out << text;
        out.writeByte (0);
        // Flushing trims the block to the bytes written; without it the block could keep spare
        // capacity and its size would be wrong.
        out.flush();
        EXPECT_FALSE (StateCodec::decode (deep.getData(), deep.getSize()).isValid()) << body.substring (0, 20);
    }

    // A stated length far beyond the block reads only what is there.
    juce::MemoryBlock hugeLength (good);
    // Byte 7 is the top byte of the little-endian length in bytes 4 to 7. Setting it to 0x7f
    // states more than two billion bytes while staying positive as a signed int.
    static_cast<uint8_t*> (hugeLength.getData())[7] = 0x7f;
    EXPECT_TRUE (StateCodec::decode (hugeLength.getData(), hugeLength.getSize()).isValid());

    // The fixed seed gives the same sequence on each run, so a failing trial can be repeated. The
    // target is shared by the trials, so damage left by one would carry into the next.
    std::mt19937 random (1234);
    PluginProcessor target;
    for (int trial = 0; trial < 3000; ++trial)
    {
        juce::MemoryBlock mutated (good);
        auto* bytes = static_cast<uint8_t*> (mutated.getData());
        const int edits = 1 + static_cast<int> (random() % 8);
        for (int e = 0; e < edits; ++e)
            bytes[random() % mutated.getSize()] = static_cast<uint8_t> (random());
        // Every third trial also cuts the block short, to anything from 0 to one byte less than
        // its full size.
        const auto size = trial % 3 == 0 ? random() % mutated.getSize() : mutated.getSize();
        target.setStateInformation (mutated.getData(), static_cast<int> (size));

        const auto speed = render::floatParameter (target, HostParameter::speed)->get();
        ASSERT_TRUE (std::isfinite (speed) && speed >= -12.0f && speed <= 0.0f);
        ASSERT_TRUE (target.state().chopSmoothMs.load() >= 1.0f && target.state().chopSmoothMs.load() <= 40.0f);
        ASSERT_TRUE (std::isfinite (target.state().originalTempo.load()));
    }
    // A good block must still restore fully after all the damaged ones.
    restore (target, good);
    EXPECT_EQ (target.state().presetName.load(), "Fuzz");
}
// Chunks that the framework's XML reader never returned from (a processing instruction followed
// by text) or read past the end of (a character reference cut short). A host would freeze at
// load, so each must be refused at once and change nothing.
TEST (StateSaveRestore, ChunksThatStalledOrOverranTheFrameworksReaderChangeNothing)
{
    PluginProcessor p;
    customise (p, "Kept", -4.0f);
    const auto before = save (p);

    // Lives until the end of the test, so it spans both restores. A restore that never returned
    // could not be reported by the expectation after it.
    const ScopedWatchdog watchdog ("restoring chunks that stalled the framework's reader");
    for (const char* hex : { "564332210d0000003c613e3c3f783f3e623c2f613e00", "56433221060000003c613e26237800" })
    {
        juce::MemoryBlock chunk;
        chunk.loadFromHexString (hex);
        restore (p, chunk);
        EXPECT_EQ (save (p), before) << hex;
    }
}

// The framework reads integers into 32 bits and exponents into an int without checking for
// overflow. A number too long for that reads as a value that is not there: an integer field
// takes its default, a parameter its neutral value, as for a value that is not a number.
TEST (StateSaveRestore, NumbersTooLongForTheFrameworksReadersCountAsUnreadable)
{
    PluginProcessor source;
    customise (source, "Long", -3.0f);

    // Replaces two values with text in a copy of the source's state, applies it to a new processor
    // and returns that processor's save. Two calls thus differ only in how the texts were read,
    // and nothing carries over between them.
    const auto withValues = [&source] (const juce::String& chopLength, const juce::String& speed) {
        auto tree = source.createPluginStateTree().createCopy();
        tree.getChildWithName (StateIds::InternalState).getChildWithName ("ChopTree").setProperty ("chopLengthId", chopLength, nullptr);
        tree.getChildWithName (StateIds::ParameterState).getChildWithName (parameterInfo (HostParameter::speed).tree).setProperty (parameterInfo (HostParameter::speed).property, speed, nullptr);
        PluginProcessor target;
        target.applyPluginState (tree);
        return save (target);
    };

    const auto unreadable = withValues (juce::String (ModelFields::chopLengthId.defaultValue), "nan");
    // 4294967298 is 2 to the power 32 plus 2, so wrapping to 32 bits would yield 2, a plausible
    // chop length instead of the default. The exponents exceed the largest 32-bit int, 2147483647.
    for (const auto& [chopLength, speed] : { std::pair<const char*, const char*> { "4294967298", "-5e3000000000" },
                                             { "99999999999999999999", "1e9999999999" } })
        EXPECT_EQ (withValues (chopLength, speed), unreadable) << chopLength << " " << speed;

    // Guards against a false pass: if both texts were simply ignored, the comparisons above would
    // hold as well.
    EXPECT_NE (withValues ("2", "-3.0"), unreadable) << "numbers of ordinary length are read";
}
} // namespace
