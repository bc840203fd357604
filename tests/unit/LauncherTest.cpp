/*
 * Checks which web addresses and folders may be handed to the desktop's opener program, and what
 * that program then receives. The validation table tests the address rules alone; the launcher
 * tests go through openWebUrl and revealFolder with a FakeOpener in place, then read back the
 * calls it recorded. Refusals are proved by their false result and by a record that holds just the
 * one accepted call made after them. Each FakeOpener is created before the first launch of its
 * test, and the checks on ended openers run the message loop while they wait.
 */
#include "platform/Launcher.h"
#include "support/FakeOpener.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using ServicesTestSupport::ScopedEnvironmentVariable;
using ServicesTestSupport::TemporaryFolder;

TEST (WebAddressValidation, OnlyPlainHttpsAddressesOfSafeCharactersPass)
{
    // The part before the letters is 30 characters long, so 2018 letters make 2048, the longest
    // address that passes; the table also tries one letter more. The assertion below catches a
    // changed prefix that would shift this limit.
    const auto longest = "https://quennel-audio.example/" + juce::String::repeatedString ("a", 2048 - 30);
    ASSERT_EQ (longest.length(), 2048);

    struct Case { juce::String address; bool openable; };
    // Characters such as & ; ( ) may pass because the address travels as one argument, while
    // quotes, backticks, $ and backslashes may not. A percent sign needs two hex digits after it,
    // so %20 passes but %2 and %zz fail. A port is allowed, yet a port without a host is not.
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

TEST (Launcher, AnAddressReachesTheOpenerAsOneUnchangedArgumentWithNoOtherDescriptors)
{
    // A descriptor the host left open for its children; the opener must not get it.
    int hostPipe[2];
    // Plain pipe() does not mark its ends close-on-exec, so a child would inherit both unless the
    // launcher keeps them from it.
    ASSERT_EQ (::pipe (hostPipe), 0);

    const juce::String address = "https://quennel-audio.example/lowtide?a=1&b=2;c=3#part";
    const FakeOpener opener;
    // createWithoutParsing keeps the query inside the address text, so the comparison below is
    // with the very same string. The result is kept and asserted after the pipe is closed, because
    // a failed ASSERT leaves the test at once.
    const bool opened = platform::openWebUrl (juce::URL::createWithoutParsing (address));

    ::close (hostPipe[0]);
    ::close (hostPipe[1]);
    ASSERT_TRUE (opened);

    const auto call = opener.onlyCall();
    EXPECT_EQ (FakeOpener::argumentCount (call), "1") << "the program name and the address";
    EXPECT_EQ (FakeOpener::firstArgument (call), address);
    // Just the three standard streams: neither end of the pipe got through.
    EXPECT_EQ (FakeOpener::descriptors (call), "0 1 2");
    EXPECT_EQ (FakeOpener::standardStreams (call), "/dev/null /dev/null /dev/null");
}

TEST (Launcher, OpenersThatEndAtOnceLeaveNoZombies)
{
    const FakeOpener opener;
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/" + juce::String (i))));

    // All twenty must have ended before the zombie count means anything; a count of zero read
    // earlier could simply mean that none had ended yet. Reaping may come after openWebUrl
    // returns, so both checks wait with messages running.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return opener.finishedCalls().size() == 20; }));
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return opener.unreapedCalls() == 0; })) << "ended openers are reaped";
}

TEST (Launcher, RefusedAddressesStartNothing)
{
    const FakeOpener opener;
    // The table above refuses each of these too; here they show that openWebUrl applies the check
    // itself before it starts anything.
    for (const auto* address : { "http://quennel-audio.example/", "file:///etc/passwd", "javascript:alert(1)",
                                 "https://quennel-audio.example/a b", "https://quennel-audio.example/\"",
                                 "https://quennel-audio.example/`id`", "https://quennel-audio.example/$(id)",
                                 "https://u@quennel-audio.example/", "https://quennel-audio.example/a\nb" })
        EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing (address))) << address;

    // 30 characters and 2020 letters make 2050, over the limit of 2048.
    EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/"
                                                                         + juce::String::repeatedString ("a", 2020))));

    // One accepted address afterwards: its run must be the only one recorded.
    ASSERT_TRUE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/ok")));
    EXPECT_EQ (FakeOpener::firstArgument (opener.onlyCall()), "https://quennel-audio.example/ok");
}

TEST (Launcher, AnExistingFolderIsRevealedByItsPathAndNothingElseIs)
{
    const FakeOpener opener;
    const TemporaryFolder shown;
    const auto aFile = shown.folder.getChildFile ("file.txt");
    aFile.replaceWithText ("x");

    // Refused in turn: a path that does not exist, a file instead of a folder, and an empty path.
    EXPECT_FALSE (platform::revealFolder (shown.folder.getChildFile ("missing")));
    EXPECT_FALSE (platform::revealFolder (aFile));
    EXPECT_FALSE (platform::revealFolder (juce::File()));
    const auto withNewline = shown.folder.getChildFile ("two\nlines");
    // The folder has to exist, or the refusal below would prove nothing about the newline in its
    // name.
    ASSERT_TRUE (withNewline.createDirectory());
    EXPECT_FALSE (platform::revealFolder (withNewline));

    ASSERT_TRUE (platform::revealFolder (shown.folder));
    const auto call = opener.onlyCall();
    EXPECT_EQ (FakeOpener::argumentCount (call), "1");
    EXPECT_EQ (FakeOpener::firstArgument (call), shown.folder.getFullPathName());
}

TEST (Launcher, NoOpenerMeansFalse)
{
    const TemporaryFolder emptyBin;
    // With an empty folder as the whole search path, no opener can be found by name.
    const ScopedEnvironmentVariable path ("PATH", emptyBin.folder.getFullPathName().toStdString());
    const int childrenBefore = FakeOpener::countChildren(); // the framework may have left some of its own

    // The address and the folder are both acceptable, so false can come only from the opener that
    // is not there.
    EXPECT_FALSE (platform::openWebUrl (juce::URL::createWithoutParsing ("https://quennel-audio.example/")));
    EXPECT_FALSE (platform::revealFolder (emptyBin.folder));
    // A failed start must not leave a child process behind either, running or unreaped.
    EXPECT_EQ (FakeOpener::countChildren(), childrenBefore);
}
} // namespace
