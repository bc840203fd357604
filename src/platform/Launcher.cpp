#include "platform/Launcher.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <fcntl.h>
 #include <spawn.h>
 #include <sys/wait.h>

extern char** environ;
#endif

namespace platform
{
namespace
{
constexpr int maxWebAddressLength = 2048;

bool isHexDigit (juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue (c) >= 0;
}

// The characters an address may hold, less the single quote and the dollar sign, which mean
// something to the shell scripts that open links on many desktops.
bool isAddressCharacter (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    return juce::String ("-._~:/?#[]@!&()*+,;=%").containsChar (c);
}

bool hasOnlyAddressCharactersAndWholeEscapes (const juce::String& address)
{
    for (int i = 0; i < address.length(); ++i)
    {
        const auto c = address[i];

        if (! isAddressCharacter (c))
            return false;

        if (c == '%' && ! (isHexDigit (address[i + 1]) && isHexDigit (address[i + 2])))
            return false;
    }

    return true;
}

bool hasControlCharacter (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c < 0x20 || c == 0x7f)
            return true;
    return false;
}

#if JUCE_LINUX || JUCE_BSD
// Collects the openers that have been started until each has ended, polling twice a second
// while any is left, so none stays behind as a zombie. It waits for its own children by
// process id only, never for the host's.
class LaunchedChildReaper : private juce::Timer,
                            private juce::DeletedAtShutdown
{
public:
    ~LaunchedChildReaper() override
    {
        stopTimer();
        reapEnded();
        clearSingletonInstance();
    }

    void add (pid_t child)
    {
        children.push_back (child);
        startTimerHz (2);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (LaunchedChildReaper)

private:
    LaunchedChildReaper() = default;

    void timerCallback() override
    {
        reapEnded();

        if (children.empty())
            stopTimer();
    }

    void reapEnded()
    {
        // Anything but 0 means the child is gone: reaped now, or (ECHILD) by a host that
        // ignores SIGCHLD.
        std::erase_if (children, [] (pid_t child) { return ::waitpid (child, nullptr, WNOHANG) != 0; });
    }

    std::vector<pid_t> children;
};

JUCE_IMPLEMENT_SINGLETON (LaunchedChildReaper)

bool startOpener (const juce::String& argument)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const std::string text = argument.toStdString();
    char program[] = "xdg-open";
    std::vector<char> argumentCopy (text.begin(), text.end());
    argumentCopy.push_back ('\0');
    char* argv[] = { program, argumentCopy.data(), nullptr };

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init (&actions) != 0)
        return false;

    // None of the host's descriptors, its standard streams included: a pipe of the host's there
    // could stall the opener, or end it with SIGPIPE once the host stops reading.
    pid_t child = 0;
    int result = ::posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    for (int stream = 0; stream < 3 && result == 0; ++stream)
        result = ::posix_spawn_file_actions_addopen (&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);

    if (result == 0)
        result = ::posix_spawnp (&child, program, &actions, nullptr, argv, environ);

    ::posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
        return false;

    LaunchedChildReaper::getInstance()->add (child);
    return true;
}
#endif
} // namespace

bool isOpenableWebAddress (const juce::String& address)
{
    if (address.length() > maxWebAddressLength || ! address.startsWithIgnoreCase ("https://"))
        return false;

    if (! hasOnlyAddressCharactersAndWholeEscapes (address))
        return false;

    const auto authority = address.substring (8).initialSectionNotContaining ("/?#");
    return authority.isNotEmpty() && ! authority.containsChar ('@') && ! authority.startsWithChar (':');
}

bool openWebUrl (const juce::URL& address)
{
    const auto text = address.toString (true);

    if (! isOpenableWebAddress (text))
        return false;

#if JUCE_LINUX || JUCE_BSD
    return startOpener (text);
#else
    return address.launchInDefaultBrowser(); // no shell on these systems
#endif
}

bool revealFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (! juce::File::isAbsolutePath (path) || ! folder.isDirectory() || hasControlCharacter (path))
        return false;

#if JUCE_LINUX || JUCE_BSD
    // A leading dash would read as an option; absolute paths never have one.
    return path.startsWithChar ('/') && startOpener (path);
#else
    folder.revealToUser();
    return true;
#endif
}
} // namespace platform
