#include "platform/Launcher.h"
#include "support/MessageLoop.h"
#include "unit/ServicesTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using ServicesTestSupport::ScopedEnvironmentVariable;
using ServicesTestSupport::TemporaryFolder;

// A stand-in for the desktop's opener, first in PATH. Each run records, in a folder of its own,
// its argument count, its first argument byte for byte and the descriptors it was handed
// (listed first; the shell's own descriptors, for the script and for reading the listing, are
// left out), then marks the record complete.
constexpr const char* fakeOpenerScript = R"script(#!/bin/sh
fds=
for fd in /proc/$$/fd/*; do fds="$fds ${fd##*/}"; done
record="${0%/*}/calls/$$"
mkdir -p "$record"
printf '%s' "$#" > "$record/argc"
printf '%s' "$1" > "$record/arg1"
for fd in $fds; do
    [ -e "/proc/$$/fd/$fd" ] && [ "$(readlink "/proc/$$/fd/$fd")" != "$0" ] && echo "$fd" >> "$record/fds"
done
: > "$record/done"
)script";

// Children of this process, running or ended but never waited for.
int countChildren()
{
    int children = 0;
    const auto self = juce::String (static_cast<int> (::getpid()));

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // The name can hold spaces and brackets; the fields after it cannot.
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() > 2 && fields[1] == self) // fields: state, parent, ...
            ++children;
    }

    return children;
}

class LauncherTest : public testing::Test
{
protected:
    LauncherTest()
    {
        auto opener = fakeBin.folder.getChildFile ("xdg-open");
        opener.replaceWithText (fakeOpenerScript, false, false, "\n");
        opener.setExecutePermission (true);
    }

    juce::Array<juce::File> finishedCalls() const
    {
        juce::Array<juce::File> finished;
        for (const auto& call : callsFolder().findChildFiles (juce::File::findDirectories, false))
            if (call.getChildFile ("done").existsAsFile())
                finished.add (call);
        return finished;
    }

    juce::File callsFolder() const { return fakeBin.folder.getChildFile ("calls"); }

    // Waits until the opener has recorded one run and has been reaped.
    juce::File onlyCall()
    {
        EXPECT_TRUE (dispatchMessagesUntil ([this] { return finishedCalls().size() == 1; }));
        EXPECT_TRUE (dispatchMessagesUntil ([] { return countChildren() == 0; }, 5000)) << "the opener was never reaped";
        const auto calls = finishedCalls();
        EXPECT_EQ (callsFolder().findChildFiles (juce::File::findDirectories, false).size(), 1) << "one opener, started once";
        return calls.isEmpty() ? juce::File() : calls.getFirst();
    }

    TemporaryFolder fakeBin;
    ScopedEnvironmentVariable path { "PATH", fakeBin.folder.getFullPathName().toStdString() + ":"
                                                 + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() };
};

TEST (WebAddressValidation, OnlyPlainHttpsAddressesOfSafeCharactersPass)
{
    const auto longest = "https://quennel-audio.example/" + juce::String::repeatedString ("a", 2048 - 30);
    ASSERT_EQ (longest.length(), 2048);

    struct Case { juce::String address; bool openable; };
    const Case cases[] = {
        { "https://quennel-audio.example/lowtide?a=1&b=2;c=3#part", true },
        { "https://quennel-audio.example:8443/a%20b/(x)*+,!~[]", true },
        { "HTTPS://quennel-audio.example/", true },
        { longest, true },
        { longest + "a", false },
        { "http://quennel-audio.example/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://quennel-audio.example/a b", false },
        { "https://quennel-audio.example/a\tb", false },
        { "https://quennel-audio.example/a\nb", false },
        { "https://quennel-audio.example/\"", false },
        { "https://quennel-audio.example/'", false },
        { "https://quennel-audio.example/`id`", false },
        { "https://quennel-audio.example/$(id)", false },
        { "https://quennel-audio.example/a\\b", false },
        { "https://quennel-audio.example/a%2", false },
        { "https://quennel-audio.example/a%zz", false },
        { juce::String::fromUTF8 ("https://quennel-audio.example/caf\xc3\xa9"), false },
        { "https://u@quennel-audio.example/", false },
        { "https://quennel-audio.example/mail@here", true }, // an @ in the path is no user part
        { "https://", false },
        { "https:///path", false },
        { "https://:443/", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isOpenableWebAddress (c.address), c.openable) << c.address;
}

TEST_F (LauncherTest, AnAddressReachesTheOpenerAsOneUnchangedArgumentWithNoOtherDescriptors)
{
    // A descriptor the host left open for its children; the opener must not get it.
    int hostPipe[2];
    ASSERT_EQ (::pipe (hostPipe), 0);

    const juce::String address = "https://quennel-audio.example/lowtide?a=1&b=2;c=3#part";
    const bool opened = platform::openWebUrl (juce::URL::createWithoutParsing (address));

    ::close (hostPipe[0]);
    ::close (hostPipe[1]);
    ASSERT_TRUE (opened);

    const auto call = onlyCall();
    EXPECT_EQ (call.getChildFile ("argc").loadFileAsString(), "1") << "the program name and the address";
    EXPECT_EQ (call.getChildFile ("arg1").loadFileAsString(), address);
    EXPECT_EQ (juce::StringArray::fromLines (call.getChildFile ("fds").loadFileAsString().trim()).joinIntoString (" "), "0 1 2");
}

TEST_F (LauncherTest, RefusedAddressesStartNothing)
{
    for (const auto* address : { "http://quennel-audio.example/", "file:///etc/passwd", "javascript:alert(1)",
                                 "https://quennel-audio.example/a b", "https://quennel-audio.example/\"",
                                 "https://quennel-audio.example/`id`", "https://quennel-audio.example/$(id)",
                                 "https://u@quennel-audio.example/", "https://quennel-audio.example/a\nb" })
        EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing (address))) << address;

    EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/"
                                                                         + juce::String::repeatedString ("a", 2020))));

    // One accepted address afterwards: its run must be the only one recorded.
    ASSERT_TRUE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/ok")));
    EXPECT_EQ (onlyCall().getChildFile ("arg1").loadFileAsString(), "https://quennel-audio.example/ok");
}

TEST_F (LauncherTest, AnExistingFolderIsRevealedByItsPathAndNothingElseIs)
{
    const TemporaryFolder shown;
    const auto aFile = shown.folder.getChildFile ("file.txt");
    aFile.replaceWithText ("x");

    EXPECT_FALSE (platform::revealFolder (shown.folder.getChildFile ("missing")));
    EXPECT_FALSE (platform::revealFolder (aFile));
    EXPECT_FALSE (platform::revealFolder (juce::File()));

    ASSERT_TRUE (platform::revealFolder (shown.folder));
    const auto call = onlyCall();
    EXPECT_EQ (call.getChildFile ("argc").loadFileAsString(), "1");
    EXPECT_EQ (call.getChildFile ("arg1").loadFileAsString(), shown.folder.getFullPathName());
}

TEST (LauncherWithoutOpener, NoOpenerMeansFalse)
{
    const TemporaryFolder emptyBin;
    const ScopedEnvironmentVariable path ("PATH", emptyBin.folder.getFullPathName().toStdString());

    EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/")));
    EXPECT_FALSE (platform::revealFolder (emptyBin.folder));
    EXPECT_EQ (countChildren(), 0);
}
} // namespace
