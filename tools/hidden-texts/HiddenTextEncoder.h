#pragma once

#include "services/HiddenTextCodec.h"

#include <stdexcept>
#include <vector>

// The inverse of HiddenTextCodec::decode, used at build time to turn plain texts into their
// stored forms (and by the tests to craft stored texts). Header-only so that both can use it
// without a library of its own.
namespace HiddenTextEncoder
{
// The block as the decoder reads it: the big-endian byte count, the text, zero filler.
inline HiddenTextCodec::Block layOutBlock (std::string_view text)
{
    if (text.size() > HiddenTextCodec::maxTextBytes)
        throw std::length_error ("hidden text longer than a block can hold");

    HiddenTextCodec::Block block {};
    block[0] = static_cast<std::uint8_t> (text.size() >> 8);
    block[1] = static_cast<std::uint8_t> (text.size() & 0xffu);

    for (std::size_t i = 0; i < text.size(); ++i)
        block[HiddenTextCodec::lengthFieldSize + i] = static_cast<std::uint8_t> (text[i]);

    return block;
}

// Stored characters for any block, whatever its length field says.
inline std::vector<std::uint8_t> scramble (const HiddenTextCodec::Block& block)
{
    using namespace HiddenTextCodec;

    Block unpermuted {};
    for (std::size_t position = 0; position < blockSize; ++position)
        unpermuted[position] = block[permutedPosition (position)];

    std::vector<std::uint8_t> stored;
    stored.reserve (storedLength);

    const auto append = [&stored] (std::uint32_t sextet)
    {
        const auto position = stored.size();
        const auto character = static_cast<std::uint8_t> (base64Alphabet[sextet & 0x3fu]);
        stored.push_back (static_cast<std::uint8_t> (static_cast<unsigned> (character) - keyAt (position)));
    };

    for (std::size_t first = 0; first < blockSize; first += 3)
    {
        const std::uint32_t bits = (static_cast<std::uint32_t> (unpermuted[first]) << 16)
                                   | (static_cast<std::uint32_t> (unpermuted[first + 1]) << 8)
                                   | unpermuted[first + 2];
        append (bits >> 18);
        append (bits >> 12);
        append (bits >> 6);
        append (bits);
    }

    return stored;
}

inline std::vector<std::uint8_t> encode (std::string_view text)
{
    return scramble (layOutBlock (text));
}
} // namespace HiddenTextEncoder
