#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The scrambled form in which the plug-in keeps texts it does not want to show as plain
// literals. This part is plain C++ on purpose: the build-time tool that produces the stored
// forms shares it, and the decoder can be exercised under the sanitizers on its own.
//
// A stored text is 768 characters. Adding the key byte of each position gives base64 text,
// which decodes to one 576-byte block; moving every byte j to permutedPosition (j) lays the
// block out as a 16-bit big-endian byte count followed by that many bytes of UTF-8 text and
// zero filler.
namespace HiddenTextCodec
{
inline constexpr std::size_t storedLength = 768;
inline constexpr std::size_t blockSize = 576;
inline constexpr std::size_t lengthFieldSize = 2;
inline constexpr std::size_t maxTextBytes = blockSize - lengthFieldSize;

using Block = std::array<std::uint8_t, blockSize>;

inline constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline constexpr std::array<std::uint8_t, 5> textKey { 0x5a, 0xc3, 0x17, 0x8e, 0x21 };

constexpr std::uint8_t keyAt (std::size_t position) noexcept
{
    return textKey[position % textKey.size()];
}

// An affine map with a factor coprime to 576 (neither even nor a multiple of three), hence
// one-to-one on the block and computable from the position alone.
constexpr std::size_t permutedPosition (std::size_t position) noexcept
{
    constexpr std::size_t factor = 385;
    constexpr std::size_t offset = 211;
    return (factor * position + offset) % blockSize;
}

// The text bytes of a stored text: the stated count, clamped to what the block can hold,
// cut short at the first zero byte. A stored text of any length is accepted; characters
// beyond the last complete group of four are ignored and a short one decodes as if padded
// with zero bytes.
std::string decode (std::span<const std::uint8_t> stored);
} // namespace HiddenTextCodec
