#include "ads/PictureFile.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

namespace
{
using Size = juce::Rectangle<int>;

class ByteReader
{
public:
    explicit ByteReader (const juce::MemoryBlock& block)
        : bytes (static_cast<const juce::uint8*> (block.getData())), size (block.getSize()) {}

    bool has (std::size_t position, std::size_t count) const { return position <= size && count <= size - position; }
    juce::uint8 at (std::size_t position) const               { return bytes[position]; }

    bool startsWith (std::initializer_list<juce::uint8> prefix) const
    {
        return has (0, prefix.size()) && std::equal (prefix.begin(), prefix.end(), bytes);
    }

    std::uint32_t bigEndian16 (std::size_t position) const    { return (std::uint32_t (at (position)) << 8) | at (position + 1); }

    std::uint32_t bigEndian32 (std::size_t position) const
    {
        return (bigEndian16 (position) << 16) | bigEndian16 (position + 2);
    }

    std::size_t getSize() const { return size; }

private:
    const juce::uint8* bytes;
    std::size_t size;
};

std::optional<Size> sizeOf (std::uint32_t width, std::uint32_t height)
{
    constexpr std::uint32_t largest = std::numeric_limits<int>::max();
    if (width > largest || height > largest)
        return std::nullopt;

    return Size (static_cast<int> (width), static_cast<int> (height));
}

// The header chunk follows the signature directly: length, "IHDR", width, height.
std::optional<Size> pngSize (const ByteReader& file)
{
    if (! file.startsWith ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }) || ! file.has (12, 12))
        return std::nullopt;

    if (file.at (12) != 'I' || file.at (13) != 'H' || file.at (14) != 'D' || file.at (15) != 'R')
        return std::nullopt;

    return sizeOf (file.bigEndian32 (16), file.bigEndian32 (20));
}

// Every chunk, up to the closing one, lies whole inside the file. A length running past the end
// would have the library reserve and clear memory for data that is not there, for as long as
// the declared size asks; a file from the network that claims that is refused instead.
bool pngChunksWithinFile (const ByteReader& file)
{
    std::size_t position = 8;

    while (file.has (position, 8))
    {
        const auto length = file.bigEndian32 (position);
        const bool isEnd = file.at (position + 4) == 'I' && file.at (position + 5) == 'E' && file.at (position + 6) == 'N' && file.at (position + 7) == 'D';

        if (! file.has (position + 8, std::size_t (length) + 4))
            return false;

        position += 12 + std::size_t (length);

        if (isEnd)
            return true;
    }

    return position == file.getSize();
}

// Segments are walked from the start of the file to the frame header (any SOFn but the
// Huffman and arithmetic table markers); the decoder refuses a second frame header.
std::optional<Size> jpegSize (const ByteReader& file)
{
    if (! file.startsWith ({ 0xff, 0xd8, 0xff }))
        return std::nullopt;

    std::size_t position = 2;

    while (file.has (position, 2))
    {
        if (file.at (position) != 0xff)
        {
            ++position; // stray bytes between segments are skipped, as the decoder does
            continue;
        }

        const auto marker = file.at (position + 1);
        position += 2;

        if (marker == 0xff || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
        {
            if (marker == 0xff)
                --position; // fill byte: the marker follows
            continue;
        }

        if (marker == 0xd9 || marker == 0xda || ! file.has (position, 2))
            return std::nullopt; // image data or the end before any frame header

        const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (isFrameHeader)
        {
            if (! file.has (position, 7))
                return std::nullopt;

            return sizeOf (file.bigEndian16 (position + 5), file.bigEndian16 (position + 3));
        }

        position += file.bigEndian16 (position);
    }

    return std::nullopt;
}

#if JUCE_LITTLE_ENDIAN
constexpr auto pngPixelLayout = PNG_FORMAT_BGRA;
constexpr auto jpegPixelLayout = JCS_EXT_BGRA;
#else
constexpr auto pngPixelLayout = PNG_FORMAT_ARGB;
constexpr auto jpegPixelLayout = JCS_EXT_ARGB;
#endif

// The library's simplified interface keeps its error handling to itself and reports failure.
juce::Image decodePng (const juce::MemoryBlock& file)
{
    png_image header {};
    header.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&header, file.getData(), file.getSize()) == 0)
        return {};

    header.format = pngPixelLayout;
    juce::Image picture (juce::Image::ARGB, static_cast<int> (header.width), static_cast<int> (header.height), false);
    bool decoded = false;
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        decoded = png_image_finish_read (&header, nullptr, pixels.getLinePointer (0), pixels.lineStride, nullptr) != 0;

        // The library gives straight alpha; the framework's pictures are premultiplied.
        for (int y = 0; decoded && y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
    }

    png_image_free (&header);
    return decoded ? picture : juce::Image();
}

// The JPEG library reports a fatal error by calling error_exit, which must not return: it
// jumps back to the start of the decoding.
struct JpegDecoding
{
    jpeg_decompress_struct info {};
    jpeg_error_mgr errors {};
    std::jmp_buf jumpBack {};
    juce::Image picture;
};

void jumpBackOnJpegError (j_common_ptr info)
{
    std::longjmp (static_cast<JpegDecoding*> (info->client_data)->jumpBack, 1);
}

void ignoreJpegMessage (j_common_ptr) {}

// Everything that outlives a jump back lives in `decoding`, none of it in this frame.
bool decodeJpegInto (JpegDecoding& decoding, const juce::MemoryBlock& file)
{
    if (setjmp (decoding.jumpBack) != 0)
        return false;

    auto& info = decoding.info;
    jpeg_mem_src (&info, static_cast<const unsigned char*> (file.getData()), static_cast<unsigned long> (file.getSize()));
    jpeg_read_header (&info, TRUE);
    info.out_color_space = jpegPixelLayout;
    jpeg_start_decompress (&info);

    decoding.picture = juce::Image (juce::Image::ARGB, static_cast<int> (info.output_width), static_cast<int> (info.output_height), false);
    const juce::Image::BitmapData pixels (decoding.picture, juce::Image::BitmapData::writeOnly);

    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.getLinePointer (static_cast<int> (info.output_scanline));
        jpeg_read_scanlines (&info, &row, 1);
    }

    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const juce::MemoryBlock& file)
{
    auto decoding = std::make_unique<JpegDecoding>();
    decoding->info.err = jpeg_std_error (&decoding->errors);
    decoding->errors.error_exit = jumpBackOnJpegError;
    decoding->errors.output_message = ignoreJpegMessage;
    decoding->info.client_data = decoding.get();
    jpeg_create_decompress (&decoding->info);

    const bool decoded = decodeJpegInto (*decoding, file);
    jpeg_destroy_decompress (&decoding->info);
    return decoded ? decoding->picture : juce::Image();
}
} // namespace

std::optional<juce::Rectangle<int>> readDeclaredPictureSize (const juce::MemoryBlock& block)
{
    const ByteReader file (block);

    if (auto size = pngSize (file))
        return size;

    return jpegSize (file);
}

juce::Image decodePictureWithin (const juce::MemoryBlock& file, juce::Rectangle<int> maxSize)
{
    const auto declared = readDeclaredPictureSize (file);

    if (! declared.has_value() || declared->isEmpty()
        || declared->getWidth() > maxSize.getWidth() || declared->getHeight() > maxSize.getHeight())
        return {};

    const ByteReader reader (file);

    if (pngSize (reader).has_value())
        return pngChunksWithinFile (reader) ? decodePng (file) : juce::Image();

    return decodeJpeg (file);
}
