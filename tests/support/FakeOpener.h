#pragma once

#include "support/MessageLoop.h"
#include "unit/ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

// A stand-in for the desktop's opener (xdg-open), first in PATH while the object lives. Each
// run records, in a folder of its own, its argument count, its first argument byte for byte and
// the descriptors it was handed (listed first; the shell's own descriptors, for the script and
// for reading the listing, are left out) and where its standard streams led, then marks the
// record complete.
class FakeOpener
{
public:
    FakeOpener()
    {
        auto opener = bin.folder.getChildFile ("xdg-open");
        opener.replaceWithText (script, false, false, "\n");
        opener.setExecutePermission (true);
    }

    juce::Array<juce::File> finishedCalls() const
    {
        juce::Array<juce::File> finished;
        for (const auto& call : startedCalls())
            if (call.getChildFile ("done").existsAsFile())
                finished.add (call);
        return finished;
    }

    juce::Array<juce::File> startedCalls() const
    {
        return bin.folder.getChildFile ("calls").findChildFiles (juce::File::findDirectories, false);
    }

    // Waits until the opener has recorded one run and has been reaped, and returns its record.
    juce::File onlyCall() const
    {
        EXPECT_TRUE (dispatchMessagesUntil ([this] { return finishedCalls().size() == 1; }));
        EXPECT_TRUE (dispatchMessagesUntil ([this] { return unreapedCalls() == 0; })) << "the opener was never reaped";
        EXPECT_EQ (startedCalls().size(), 1) << "one opener, started once";
        const auto calls = finishedCalls();
        return calls.isEmpty() ? juce::File() : calls.getFirst();
    }

    static juce::String argumentCount (const juce::File& call) { return call.getChildFile ("argc").loadFileAsString(); }
    static juce::String firstArgument (const juce::File& call) { return call.getChildFile ("arg1").loadFileAsString(); }

    static juce::String descriptors (const juce::File& call)
    {
        return juce::StringArray::fromLines (call.getChildFile ("fds").loadFileAsString().trim()).joinIntoString (" ");
    }

    // Where the opener's standard input, output and error led, space separated.
    static juce::String standardStreams (const juce::File& call)
    {
        return call.getChildFile ("std").loadFileAsString();
    }

    // Runs of the opener that are still children of this process, running or ended but never
    // waited for. Each run's record is named by its process id. Only the opener's own runs
    // count: the framework starts programs of its own (gsettings, for the display's scale and
    // theme), which it does not wait for once they take longer than it allows, as they do on a
    // busy machine.
    int unreapedCalls() const
    {
        int unreaped = 0;
        for (const auto& call : startedCalls())
            if (isChild (call.getFileName()))
                ++unreaped;
        return unreaped;
    }

    // Children of this process, running or ended but never waited for.
    static int countChildren()
    {
        int children = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
            if (isChild (entry.getFile().getFileName()))
                ++children;
        return children;
    }

private:
    static bool isChild (const juce::String& processId)
    {
        // The name can hold spaces and brackets; the fields after it cannot.
        const auto stat = juce::File ("/proc").getChildFile (processId).getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
        return fields.size() > 2 && fields[1] == juce::String (static_cast<int> (::getpid())); // fields: state, parent, ...
    }

    static constexpr const char* script = R"script(#!/bin/sh
fds=
for fd in /proc/$$/fd/*; do fds="$fds ${fd##*/}"; done
record="${0%/*}/calls/$$"
mkdir -p "$record"
printf '%s' "$#" > "$record/argc"
printf '%s' "$1" > "$record/arg1"
printf '%s %s %s' "$(readlink /proc/$$/fd/0)" "$(readlink /proc/$$/fd/1)" "$(readlink /proc/$$/fd/2)" > "$record/std"
for fd in $fds; do
    [ -e "/proc/$$/fd/$fd" ] && [ "$(readlink "/proc/$$/fd/$fd")" != "$0" ] && echo "$fd" >> "$record/fds"
done
: > "$record/done"
)script";

    ServicesTestSupport::TemporaryFolder bin;
    ServicesTestSupport::ScopedEnvironmentVariable path { "PATH", bin.folder.getFullPathName().toStdString() + ":"
                                                                    + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin").toStdString() };
};
