#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Where per-user files live on each platform, in one place so that nothing else needs to
// know the platform's conventions.
namespace UserFolders
{
// The folder for per-user settings. On Linux this follows the XDG base-directory rules:
// $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config.
juce::File userConfigFolder();

// The folder for documents meant for every user of the machine. On Linux no such folder
// is writable by ordinary users, so the user's XDG data folder ($XDG_DATA_HOME when
// absolute, else ~/.local/share) takes its place.
juce::File sharedDocumentsFolder();

// The settings file that the given options describe. Where the framework's own choice is
// not the platform's convention (on Linux it would use a dot-folder in the home folder),
// the file moves to userConfigFolder()/<folder name> under the same file name.
juce::File settingsFile (const juce::PropertiesFile::Options& options);

// Where screenshots are saved: the desktop folder. On Linux the first existing folder of:
// XDG_DESKTOP_DIR from userConfigFolder()/user-dirs.dirs, ~/Desktop, XDG_PICTURES_DIR from the
// same file, ~/Pictures; else the home folder.
juce::File screenshotFolder();
} // namespace UserFolders
