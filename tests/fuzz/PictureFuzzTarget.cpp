// An ad picture's bytes, as the picture download decodes them. Only PNG and JPEG may decode.
#include "ads/PictureFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto picture = decodePictureWithin (bytes, { 1044, 886 });

    const bool isPngOrJpeg = (size >= 8 && data[0] == 0x89 && data[1] == 'P') || (size >= 3 && data[0] == 0xff && data[1] == 0xd8);
    if (picture.isValid() && ! isPngOrJpeg)
        std::abort();
    return 0;
}
