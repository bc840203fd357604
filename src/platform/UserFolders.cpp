#include "platform/UserFolders.h"

namespace UserFolders
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    juce::File homeFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    // The base-directory rules say a relative or empty value is to be ignored.
    juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});

        if (juce::File::isAbsolutePath (value))
            return juce::File (value);

        return homeFolder().getChildFile (fallbackBelowHome);
    }

    // One entry of the desktop's list of well-known folders, e.g. XDG_DESKTOP_DIR="$HOME/Desktop".
    // The list is written for shells, but only its two documented forms are taken, "$HOME/..."
    // and an absolute path; nothing in it is expanded further.
    juce::File userDirsEntry (const juce::String& key)
    {
        const auto lines = juce::StringArray::fromLines (userConfigFolder().getChildFile ("user-dirs.dirs").loadFileAsString());

        for (const auto& line : lines)
        {
            const auto trimmed = line.trim();
            if (! trimmed.startsWith (key + "="))
                continue;

            const auto value = trimmed.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();

            if (value.startsWith ("$HOME/"))
                return homeFolder().getChildFile (value.fromFirstOccurrenceOf ("/", false, false));

            if (value.startsWithChar ('/'))
                return juce::File (value);
        }

        return {};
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

// The framework's own answer reads only ~/.config and names ~/Desktop even where it does not exist.
juce::File screenshotFolder()
{
    const auto home = homeFolder();

    for (const auto& candidate : { userDirsEntry ("XDG_DESKTOP_DIR"), home.getChildFile ("Desktop"),
                                   userDirsEntry ("XDG_PICTURES_DIR"), home.getChildFile ("Pictures") })
        if (candidate != juce::File() && candidate.isDirectory())
            return candidate;

    return home;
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

juce::File screenshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}
#endif
} // namespace UserFolders
