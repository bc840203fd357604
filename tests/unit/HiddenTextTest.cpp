/*
 * Compares the texts the plug-in decodes at run time with a table read by the test support code.
 * One list pairs each accessor with its table key and serves both the single-threaded and the
 * eight-thread comparison. Further tests check that certain texts fit their use, such as permitted
 * web addresses, and that asking for the preset folder only yields a path.
 */
#include "ServicesTestSupport.h"

#include "HiddenTextStore.h"
#include "services/HiddenText.h"
#include "services/WebAddressPolicy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using ServicesTestSupport::readHiddenTextTable;

// `name` is the key in the table and `read` the function that must return that key's text, so a
// swapped pair of accessors shows. An accessor without a row in the list below is not compared.
struct Accessor
{
    const char* name;
    juce::String (*read)();
};

const Accessor accessors[] = {
    { "productId", HiddenText::productId },
    { "pluginVersion", HiddenText::pluginVersion },
    { "settingsSubfolder", HiddenText::settingsSubfolder },
    { "instanceIdKey", HiddenText::instanceIdKey },
    { "scaleKey", HiddenText::scaleKey },
    { "infobarLinkText", HiddenText::infobarLinkText },
    { "utmSource", HiddenText::utmSource },
    { "utmMedium", HiddenText::utmMedium },
    { "instanceIdParameter", HiddenText::instanceIdParameter },
    { "postMethod", HiddenText::postMethod },
    { "tempoRedoSpeedToken", HiddenText::tempoRedoSpeedToken },
    { "tempoKeepPitchToken", HiddenText::tempoKeepPitchToken },
};

TEST (HiddenText, EveryAccessorGivesBackItsOwnTableText)
{
    const auto table = readHiddenTextTable();

    for (const auto& accessor : accessors)
    {
        // Stops the test on a missing key, before table.at would throw.
        ASSERT_EQ (table.count (accessor.name), 1u) << accessor.name;
        EXPECT_EQ (accessor.read().toStdString(), table.at (accessor.name)) << accessor.name;
        // Without this, an empty table entry and an empty decoded text would pass as equal.
        EXPECT_FALSE (accessor.read().isEmpty()) << accessor.name;
    }
}

TEST (HiddenText, TextsSuitTheirRoles)
{
    EXPECT_EQ (HiddenText::pluginVersion(), juce::String (JucePlugin_VersionString));
    // Equal tokens could not tell the two choices apart.
    EXPECT_NE (HiddenText::tempoRedoSpeedToken(), HiddenText::tempoKeepPitchToken());

    // Every web address the plug-in may open or request is an https address of a real host.
    for (const auto* stored : { &HiddenTextStore::webLinkBaseAddress, &HiddenTextStore::manualAddress,
                                &HiddenTextStore::adServiceAddress, &HiddenTextStore::adViewReportAddress })
    {
        const juce::URL address (HiddenText::decode (*stored));
        EXPECT_TRUE (isPermittedWebAddress (address)) << address.toString (false);
    }

    // The ad request relies on its own method word choosing the body form.
    EXPECT_EQ (HiddenText::decode (HiddenTextStore::adRequestMethod), HiddenText::postMethod());
}

TEST (HiddenText, EightThreadsDecodingAtOnceAllGetTheRightTexts)
{
    const auto table = readHiddenTextTable();
    // Holds the threads back until all eight exist, so their decoding overlaps instead of running
    // one thread after another.
    std::atomic<bool> go { false };
    // The threads only count mismatches, and the total is checked after the join. With 12
    // accessors and 200 rounds, eight threads make 19200 comparisons.
    std::atomic<int> wrongTexts { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&]
        {
            while (! go.load())
                std::this_thread::yield();

            for (int round = 0; round < 200; ++round)
                for (const auto& accessor : accessors)
                    if (accessor.read().toStdString() != table.at (accessor.name))
                        ++wrongTexts;
        });

    go = true;
    // The threads use the table, the flag and the counter by reference, so they must end before
    // these locals do.
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (wrongTexts.load(), 0);
}

TEST (HiddenText, PresetRootFolderIsTheSameEachTimeAndIsNotCreated)
{
    const ServicesTestSupport::TemporaryFolder dataHome;
    // Declared after the folder, so it is destroyed first and the variable's scope ends while the
    // folder object still exists.
    const ServicesTestSupport::ScopedEnvironmentVariable xdgData ("XDG_DATA_HOME", dataHome.folder.getFullPathName().toStdString());
    const auto table = readHiddenTextTable();

    const auto expected = dataHome.folder.getChildFile (juce::String (table.at ("presetRootFolderName")))
                                         .getChildFile (juce::String (table.at ("presetSubfolderName")));

    EXPECT_EQ (HiddenText::presetRootFolder(), expected);
    // The second call would show a result that depends on an earlier one.
    EXPECT_EQ (HiddenText::presetRootFolder(), expected);
    // Looks at the parent: if that does not exist, the preset folder inside it cannot either.
    EXPECT_FALSE (expected.getParentDirectory().exists());
}
} // namespace
