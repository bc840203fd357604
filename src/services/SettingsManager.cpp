#include "services/SettingsManager.h"

#include "HiddenTextStore.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"
#include "resources/ProductName.h"
#include "services/HiddenText.h"
#include "services/SettingsFileFormat.h"

#include <random>

namespace
{
// Drawn from the operating system's random source, so it says nothing about the machine and
// two installations started in the same instant still differ.
juce::String makeRandomInstanceId()
{
    std::random_device source;
    std::uint8_t bytes[16];

    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t> (source() & 0xffu);

    bytes[6] = static_cast<std::uint8_t> ((bytes[6] & 0x0fu) | 0x40u); // version 4: random
    bytes[8] = static_cast<std::uint8_t> ((bytes[8] & 0x3fu) | 0x80u); // the standard variant
    return juce::Uuid (bytes).toDashedString();
}

// The file's place; none when it cannot be worked out.
juce::File settingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.folderName = HiddenText::decode (HiddenTextStore::settingsFolderName);
    options.filenameSuffix = HiddenText::decode (HiddenTextStore::settingsFileSuffix);
    options.osxLibrarySubFolder = HiddenText::settingsSubfolder();
    options.commonToAllUsers = false;
    return UserFolders::settingsFile (options);
}

// Empty when the file is missing, not a regular file or not a settings document.
juce::StringPairArray readValues (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, SettingsFileFormat::maxFileBytes);
    const auto values = bytes.has_value() ? SettingsFileFormat::parse (*bytes) : std::nullopt;
    return values.value_or (juce::StringPairArray (false));
}

// Replaces the file as a whole, so a reader never sees half of it.
void writeValues (const juce::File& file, const juce::StringPairArray& values)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return;

    SettingsFileFormat::toXml (values)->writeTo (file);
}
} // namespace

SettingsManager::SettingsManager()
{
    try
    {
        const auto file = settingsFile();
        if (file != juce::File() && ! file.existsAsFile())
        {
            juce::StringPairArray values (false);
            values.set (HiddenText::instanceIdKey(), makeRandomInstanceId());
            writeValues (file, values);
        }
    }
    catch (const std::exception&)
    {
    }
}

juce::String SettingsManager::getValue (const juce::String& key) const
{
    try
    {
        return readValues (settingsFile())[key];
    }
    catch (const std::exception&)
    {
    }

    return {};
}

void SettingsManager::setValue (const juce::String& key, const juce::String& value) const
{
    try
    {
        const auto file = settingsFile();
        auto values = readValues (file);

        if (key.isNotEmpty())
            values.set (key, value);

        // Written now, so the value is on disk before any other instance looks.
        writeValues (file, values);
    }
    catch (const std::exception&)
    {
    }
}
