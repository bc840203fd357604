#include "platform/RegularFile.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace RegularFile
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
bool exists (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

    // Non-blocking, so that a pipe put in the file's place after any earlier check cannot
    // stall the open; fstat then judges what was actually opened.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    std::optional<juce::MemoryBlock> content;
    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && static_cast<uint64_t> (info.st_size) <= maxBytes)
    {
        // One byte more than allowed is asked for, to notice a file that grew since fstat.
        juce::MemoryBlock block (maxBytes + 1);
        size_t filled = 0;
        bool failed = false;
        while (filled < block.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (block.getData()) + filled, block.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failed = true;
            if (got <= 0)
                break;
            filled += static_cast<size_t> (got);
        }
        if (! failed && filled <= maxBytes)
        {
            block.setSize (filled);
            content = std::move (block);
        }
    }
    ::close (fd);
    return content;
}
#else
bool exists (const juce::File& file)
{
    return file.existsAsFile();
}

std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > static_cast<juce::int64> (maxBytes))
        return std::nullopt;
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() > maxBytes)
        return std::nullopt;
    return block;
}
#endif
} // namespace RegularFile
