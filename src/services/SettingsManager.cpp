#include "services/SettingsManager.h"

#include "HiddenTextStore.h"
#include "platform/UserFolders.h"
#include "resources/ProductName.h"
#include "services/HiddenText.h"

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
} // namespace

SettingsManager::SettingsManager()
{
    if (auto file = openPropertiesFile())
    {
        if (file->getFile() == juce::File() || ! file->getFile().existsAsFile())
        {
            file->setValue (HiddenText::instanceIdKey(), makeRandomInstanceId());
            file->save();
        }
    }
}

std::unique_ptr<juce::PropertiesFile> SettingsManager::openPropertiesFile() const
{
    try
    {
        juce::PropertiesFile::Options options;
        options.applicationName = productName;
        options.folderName = HiddenText::decode (HiddenTextStore::settingsFolderName);
        options.filenameSuffix = HiddenText::decode (HiddenTextStore::settingsFileSuffix);
        options.osxLibrarySubFolder = HiddenText::settingsSubfolder();
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;

        return std::make_unique<juce::PropertiesFile> (UserFolders::settingsFile (options), options);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

juce::String SettingsManager::getValue (const juce::String& key) const
{
    try
    {
        if (auto file = openPropertiesFile())
            return file->getValue (key);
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
        auto file = openPropertiesFile();
        if (file == nullptr)
            return;

        if (key.isNotEmpty())
            file->setValue (key, value);

        // Written now rather than by the file's delayed save, so the value is on disk before
        // any other instance looks.
        file->save();
    }
    catch (const std::exception&)
    {
    }
}
