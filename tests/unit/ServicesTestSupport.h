#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Helpers shared by the tests of the hidden texts, the settings store and the web requests.
namespace ServicesTestSupport
{
// Sets (or, given nothing, removes) an environment variable for the life of the object.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const std::optional<std::string>& value)
        : name (variableName)
    {
        if (const char* current = std::getenv (name))
            previous = current;

        apply (value);
    }

    ~ScopedEnvironmentVariable() { apply (previous); }

private:
    void apply (const std::optional<std::string>& value)
    {
        if (value.has_value())
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// A fresh empty folder, deleted with everything in it when the object goes. Its name is unique
// across processes, since test runners start several test programs at once.
struct TemporaryFolder
{
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("lowtide-services-test-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

// name -> plain text, from the table the build scrambled (after version substitution).
inline std::map<std::string, std::string> readHiddenTextTable()
{
    juce::StringArray lines;
    juce::File (LOWTIDE_BINARY_DIR).getChildFile ("generated/hidden-texts/hidden-texts.table").readLines (lines);

    std::map<std::string, std::string> texts;
    for (const auto& line : lines)
    {
        juce::StringArray columns;
        columns.addTokens (line, "\t", {});

        if (columns.size() == 3 && ! line.startsWithChar ('#'))
            texts[columns[0].toStdString()] = columns[2].toStdString();
    }
    return texts;
}

// The address the editor's web link opens for a content value, given as it appears escaped.
inline juce::String webLinkAddress (const juce::String& escapedContent)
{
    auto texts = readHiddenTextTable();
    const auto tag = [&] (const char* name, const juce::String& value) { return juce::String (texts[name]) + "=" + value; };
    return juce::String (texts["webLinkBaseAddress"]) + "?" + tag ("webLinkSourceParameter", texts["utmSource"]) + "&"
         + tag ("webLinkMediumParameter", texts["utmMedium"]) + "&" + tag ("webLinkContentParameter", escapedContent);
}
} // namespace ServicesTestSupport
