/*
 * Maps preset names to files in two folders and reads, writes and lists those files. Saving,
 * lookup and the test for a taken name go through getPresetFile, which cleans the name and adds
 * the extension, so they agree on one file. Reading fetches a limited number of bytes and hands
 * them to PresetDocument, for the whole state or just the version stamp. refreshFactoryPresets
 * builds on these: it first rewrites factory files that are out of date, then deletes stamped ones
 * that left the factory set.
 */
#include "editor/PresetManager.h"

#include "HiddenTextStore.h"
#include "editor/PresetDocument.h"
#include "platform/RegularFile.h"
#include "processor/StateTree.h"
#include "services/HiddenText.h"

#include <algorithm>
#include <vector>

namespace
{
juce::String presetFileExtension()
{
    const auto text = HiddenText::decode (HiddenTextStore::presetFileExtension);
    return text.startsWithChar ('.') ? text : "." + text;
}

bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || c == 0x7f;
}

// A leading "~" would make the framework resolve the name below the home folder, a leading
// "." would hide the file or climb out of the folder.
bool isUnsafeAtStart (juce::juce_wchar c) noexcept
{
    return c == '~' || c == '.' || juce::CharacterFunctions::isWhitespace (c);
}

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isControlCharacter (*p))
            kept += *p;
    return kept;
}

// The longest start of the text within both limits, cut between characters.
juce::String truncated (const juce::String& text, int maxCharacters, size_t maxBytes)
{
    auto end = text.getCharPointer();
    size_t bytes = 0;
    for (int characters = 0; ! end.isEmpty() && characters < maxCharacters; ++characters, ++end)
    {
        // The character that breaks the byte limit is left out, because the break skips the step
        // of `end`. With a limit of 200 and three-byte characters, 66 fit (198 bytes) and the 67th
        // stops the loop.
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (*end);
        if (bytes > maxBytes)
            break;
    }
    return juce::String (text.getCharPointer(), end);
}
} // namespace

juce::ValueTree readPresetTree (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, PresetDocument::maxFileBytes);
    return bytes.has_value() ? PresetDocument::readTree (*bytes) : juce::ValueTree();
}

// The two preset folders are built from baseFolder, so it has to stay declared before them in the
// class.
PresetManager::PresetManager()
    : baseFolder (HiddenText::presetRootFolder()),
      userPresetsFolder (baseFolder.getChildFile ("User Presets")),
      defaultPresetsFolder (baseFolder.getChildFile ("Default Presets")),
      extension (presetFileExtension())
{
    for (const auto& folder : { baseFolder, userPresetsFolder, defaultPresetsFolder })
        if (! folder.exists())
            folder.createDirectory();
}

juce::String PresetManager::cleanPresetName (const juce::String& name)
{
    // Removal comes before the check of the start, since it can expose a new first character:
    // "?.name" becomes ".name" here and then loses its dot below.
    const auto stripped = withoutControlCharacters (name.removeCharacters ("<>:\"/\\|?*"));

    auto start = stripped.getCharPointer();
    while (! start.isEmpty() && isUnsafeAtStart (*start))
        ++start;

    const auto cleaned = juce::String (start).trimEnd();
    // The cut can fall right after a space, so the end is trimmed again; otherwise cleaning the
    // result once more would change it.
    return truncated (cleaned, maxNameCharacters, maxNameBytes).trimEnd();
}

const juce::File& PresetManager::folderFor (int folder) const noexcept
{
    return folder == defaultPresets ? defaultPresetsFolder : userPresetsFolder;
}

juce::File PresetManager::getPresetFile (const juce::String& name, int folder) const
{
    const auto stem = cleanPresetName (name);
    if (stem.isEmpty())
        return {};

    const auto& parent = folderFor (folder);
    const auto file = parent.getChildFile (stem + extension);
    // getChildFile resolves path syntax in its argument, so the result counts only if it still
    // lies directly in the folder under exactly this name.
    return file.getParentDirectory() == parent && file.getFileName() == stem + extension ? file : juce::File();
}

juce::String PresetManager::freeUserPresetName (const juce::String& cleanedName) const
{
    const auto taken = [this] (const juce::String& name) { return getPresetFile (name, userPresets).exists(); };

    auto candidate = cleanedName;
    for (int n = 2; taken (candidate); ++n)
    {
        const auto suffix = " " + juce::String (n);
        auto base = cleanedName;
        // Shortens the base until cleaning leaves the numbered name whole; otherwise the number
        // could be cut off and the same taken file tried forever. A name of 100 one-byte
        // characters drops to 98 so that " 2" fits.
        while (base.isNotEmpty() && cleanPresetName (base + suffix) != base + suffix)
            base = base.dropLastCharacters (1).trimEnd();
        candidate = base + suffix;
    }
    return candidate;
}

juce::File PresetManager::findPresetFile (const juce::String& name) const
{
    const auto userFile = getPresetFile (name, userPresets);
    return RegularFile::exists (userFile) ? userFile : getPresetFile (name, defaultPresets);
}

juce::Array<juce::File> PresetManager::getPresetFiles (int folder) const
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folderFor (folder), false, "*" + extension, juce::File::findFiles))
        if (RegularFile::exists (entry.getFile()))
            files.add (entry.getFile());
    return files;
}

juce::String PresetManager::presetNameOf (const juce::File& presetFile) const
{
    return presetFile.getFileName().dropLastCharacters (extension.length());
}

juce::StringArray PresetManager::getPresetNames (int folder) const
{
    juce::StringArray names;
    for (const auto& file : getPresetFiles (folder))
    {
        // A name that getPresetFile would map to another file could not be loaded by name.
        const auto name = presetNameOf (file);
        if (getPresetFile (name, folder) == file)
            names.add (name);
    }
    names.sort (false);
    return names;
}

juce::String PresetManager::savePreset (const juce::String& name, const juce::ValueTree& state, int folder) const
{
    const auto file = getPresetFile (name, folder);
    if (file == juce::File())
        return "Preset name is empty";

    const auto& parent = folderFor (folder);
    if (! parent.isDirectory() && parent.createDirectory().failed())
        return "Cannot create preset folder: " + parent.getFullPathName();

    const auto xml = state.isValid() ? state.createXml() : nullptr;
    if (xml == nullptr)
        return "Could not convert ValueTree to XML";

    // The rename at the end of the write would replace an empty folder in the file's place.
    if (file.isDirectory() || ! xml->writeTo (file, juce::XmlElement::TextFormat()))
        return "Failed to write preset file: " + file.getFullPathName();

    return {};
}

juce::String PresetManager::readPluginVersion (const juce::File& file)
{
    // Uses parse, not readTree, so that a document without the required state children still
    // yields its stamp and refreshFactoryPresets can tell whose file it is.
    const auto bytes = RegularFile::read (file, PresetDocument::maxFileBytes);
    const auto xml = bytes.has_value() ? PresetDocument::parse (*bytes) : nullptr;
    return xml != nullptr ? xml->getStringAttribute (pluginVersionProperty) : juce::String();
}

bool PresetManager::isNewerVersion (const juce::String& stamp, const juce::String& running)
{
    const auto numbersOf = [] (const juce::String& version) {
        std::vector<juce::int64> numbers;
        for (const auto& part : juce::StringArray::fromTokens (version, ".", {}))
        {
            // One bad part voids the whole version. Eighteen digits always fit a 64-bit integer,
            // so the conversion cannot overflow.
            if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.length() > 18)
                return std::vector<juce::int64>();
            numbers.push_back (part.getLargeIntValue());
        }
        return numbers;
    };

    auto newer = numbersOf (stamp);
    auto old = numbersOf (running);
    if (newer.empty() || old.empty())
        return false;
    // Missing parts count as zero. Without the padding, the vector comparison would call "3.1.0"
    // newer than "3.1", as the longer one wins.
    const auto length = std::max (newer.size(), old.size());
    newer.resize (length, 0);
    old.resize (length, 0);
    return newer > old;
}

void PresetManager::refreshFactoryPresets (const std::vector<FactoryPreset>& factoryPresets) const
{
    const auto runningVersion = HiddenText::pluginVersion();

    juce::StringArray factoryNames;
    for (const auto& preset : factoryPresets)
    {
        // Collected before the skip below, so that presets already up to date are in the list too
        // and the second loop keeps their files.
        factoryNames.add (cleanPresetName (preset.name));
        // A newer build's factory file is its own to keep up; this build would only write an
        // older preset over it. A file that cannot be loaded is rewritten whatever its stamp:
        // the menu lists it, so it has to load.
        const auto file = getPresetFile (preset.name, defaultPresets);
        const auto stamp = readPluginVersion (file);
        // Equality is by text: a stamp "3.1" under a running "3.1.0" is neither equal nor newer,
        // so that file is written again.
        if ((stamp == runningVersion || isNewerVersion (stamp, runningVersion)) && readPresetTree (file).isValid())
            continue;

        // A ValueTree is a handle to shared data, so stamping without a copy would alter the
        // caller's preset.
        auto stamped = preset.state.createCopy();
        stamped.setProperty (pluginVersionProperty, runningVersion, nullptr);
        savePreset (preset.name, stamped, defaultPresets);
    }

    for (const auto& file : getPresetFiles (defaultPresets))
    {
        // A factory preset of a newer build is not this build's to retire.
        const auto stamp = readPluginVersion (file);
        if (! factoryNames.contains (presetNameOf (file)) && stamp.isNotEmpty() && ! isNewerVersion (stamp, runningVersion))
            file.deleteFile();
    }
}

// The tree is passed by value but shares its data with the caller's, which therefore loses the
// leaves. A leaf that is absent changes nothing.
void removeMaterialLeaves (juce::ValueTree internalState)
{
    for (const auto& leaf : modelLeaves)
        if (leaf.kind == ModelLeafKind::material)
            internalState.removeChild (internalState.getChildWithName (juce::Identifier (leaf.tree)), nullptr);
}
