#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Files that come from outside (anything a user or another program drops into a folder the
// plug-in reads) may be folders, pipes, devices or links to them. The framework lists all of
// those as plain files; reading a pipe blocks and a device may never end. These checks follow
// links and accept only what really is a regular file.
namespace RegularFile
{
bool exists (const juce::File& file);

// The whole content of a regular file no larger than maxBytes; nothing for anything else.
// Never blocks on a pipe and never reads more than maxBytes + 1 bytes.
std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes);
} // namespace RegularFile
