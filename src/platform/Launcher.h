#pragma once

#include <juce_core/juce_core.h>

// Hands web addresses and folders to the desktop's opener. Everything else in the plug-in goes
// through here instead of the framework's launchers, which on Linux pass the text to a shell.
//
// The opener runs as its own program, started without a shell, with none of the host's
// descriptors and its standard streams on /dev/null; the message thread reaps it once it has
// ended, so no finished opener lingers. Call these on the message thread.
namespace platform
{
// True when the text is an address that openWebUrl would open: https with a host, no user
// part before the host, only the characters an address may hold (letters, digits and
// - . _ ~ : / ? # [ ] @ ! & ( ) * + , ; = and %-escapes) and at most 2048 of them. Quotes,
// backslashes, dollar signs, whitespace and control characters never pass.
bool isOpenableWebAddress (const juce::String& address);

// Opens the address in the default web browser. The opener receives address.toString (true);
// an address kept as text reaches it unchanged when it is made with
// juce::URL::createWithoutParsing (parsing re-escapes the query). False when the address does
// not pass isOpenableWebAddress or no opener could be started.
bool openWebUrl (const juce::URL& address);

// Shows an existing folder, given by its absolute path without control characters, in the file
// manager. False for anything else, or when no opener could be started.
bool revealFolder (const juce::File& folder);
} // namespace platform
