/*
 * Turns stored byte sequences into usable strings and one folder path. Each text accessor passes
 * its own HiddenTextStore entry to the shared decode, which leaves the unscrambling to
 * HiddenTextCodec and converts the UTF-8 bytes it returns. presetRootFolder takes the same route
 * for two folder names and joins them onto the shared documents folder.
 */
#include "services/HiddenText.h"

#include "HiddenTextStore.h"
#include "platform/UserFolders.h"
#include "services/HiddenTextCodec.h"

namespace HiddenText
{
juce::String decode (std::span<const std::uint8_t> stored)
{
    const auto bytes = HiddenTextCodec::decode (stored);
    // The byte count cannot overflow the int: the codec returns at most 574 bytes.
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

juce::String productId()           { return decode (HiddenTextStore::productId); }
juce::String pluginVersion()       { return decode (HiddenTextStore::pluginVersion); }
juce::String settingsSubfolder()   { return decode (HiddenTextStore::settingsSubfolder); }
juce::String instanceIdKey()       { return decode (HiddenTextStore::instanceIdKey); }
juce::String scaleKey()            { return decode (HiddenTextStore::scaleKey); }
juce::String infobarLinkText()     { return decode (HiddenTextStore::infobarLinkText); }
juce::String utmSource()           { return decode (HiddenTextStore::utmSource); }
juce::String utmMedium()           { return decode (HiddenTextStore::utmMedium); }
juce::String instanceIdParameter() { return decode (HiddenTextStore::instanceIdParameter); }
juce::String postMethod()          { return decode (HiddenTextStore::postMethod); }
juce::String tempoRedoSpeedToken() { return decode (HiddenTextStore::tempoRedoSpeedToken); }
juce::String tempoKeepPitchToken() { return decode (HiddenTextStore::tempoKeepPitchToken); }

juce::File presetRootFolder()
{
    // Both stored names must be relative, since getChildFile given an absolute path returns that
    // path and drops the folder before it.
    return UserFolders::sharedDocumentsFolder()
        .getChildFile (decode (HiddenTextStore::presetRootFolderName))
        .getChildFile (decode (HiddenTextStore::presetSubfolderName));
}
} // namespace HiddenText
