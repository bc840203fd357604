#include "platform/UserFolders.h"

namespace UserFolders
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The base-directory rules say a relative or empty value is to be ignored.
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});

        if (juce::File::isAbsolutePath (value))
            return juce::File (value);

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
    }
} // namespace

juce::File userConfigFolder()      { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }
juce::File sharedDocumentsFolder() { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }

juce::File settingsFile (const juce::PropertiesFile::Options& options)
{
    auto folder = userConfigFolder();

    if (options.folderName.isNotEmpty())
        folder = folder.getChildFile (options.folderName);

    return folder.getChildFile (options.getDefaultFile().getFileName());
}
#else
juce::File userConfigFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File sharedDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
}

juce::File settingsFile (const juce::PropertiesFile::Options& options)
{
    return options.getDefaultFile();
}
#endif
} // namespace UserFolders
