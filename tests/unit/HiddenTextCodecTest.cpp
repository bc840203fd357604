// Framework-free on purpose: the same file also builds with the address and undefined-behaviour
// sanitizers (tests/sanitizers), where a read outside the block fails the run.

#include "hidden-texts/HiddenTextEncoder.h"
#include "services/HiddenTextCodec.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Stored = std::vector<std::uint8_t>;

// Gives a block before scrambling: two length bytes, high byte first, and filler everywhere else.
// The length is free to disagree with the content, which the encoder's own blocks would not allow.
HiddenTextCodec::Block blockFilledWith (std::uint8_t filler, std::uint8_t lengthHigh, std::uint8_t lengthLow)
{
    HiddenTextCodec::Block block;
    block.fill (filler);
    block[0] = lengthHigh;
    block[1] = lengthLow;
    return block;
}

// `expected` is separate from `text` because a text with a zero byte inside comes back shorter
// than it went in.
struct RoundTripCase
{
    std::string name;
    std::string text;
    std::string expected;
};

class HiddenTextRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P (HiddenTextRoundTrip, DecodesWhatTheEncoderStored)
{
    const auto stored = HiddenTextEncoder::encode (GetParam().text);

    // The stored size is the same for every text, from the empty one to one that fills the block,
    // so it does not depend on the text's length.
    ASSERT_EQ (stored.size(), HiddenTextCodec::storedLength);
    EXPECT_EQ (HiddenTextCodec::decode (stored), GetParam().expected);
}

std::string repeated (std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The UTF-8 literals are split before the "e" because a hex escape would otherwise swallow it as
// another digit. 287 characters of two bytes make 574, the most the block holds. The text with a
// zero inside needs its explicit length of 5, as construction from a plain literal would already
// end at "ab".
INSTANTIATE_TEST_SUITE_P (
    Texts,
    HiddenTextRoundTrip,
    testing::Values (RoundTripCase { "Empty", "", "" },
                     RoundTripCase { "Ascii", "https://quennel-audio.example/a?b=1", "https://quennel-audio.example/a?b=1" },
                     RoundTripCase { "MultibyteUtf8", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x99\xaa \xe9\x9f\xb3", "Gr\xc3\xb6\xc3\x9f" "e \xe2\x99\xaa \xe9\x9f\xb3" },
                     RoundTripCase { "FillsTheWholeBlock", repeated ("\xc3\xa9", 287), repeated ("\xc3\xa9", 287) },
                     RoundTripCase { "EmbeddedZeroEndsTheText", std::string ("ab\0cd", 5), "ab" }),
    [] (const testing::TestParamInfo<RoundTripCase>& testCase) { return testCase.param.name; });

TEST (HiddenTextCodec, IgnoresCharactersBeyondTheLastCompleteGroup)
{
    const auto stored = HiddenTextEncoder::encode ("tail");

    // Base64 turns four characters into three bytes, so one to three extra characters never
    // complete a group.
    for (std::size_t extra = 1; extra <= 3; ++extra)
    {
        auto longer = stored;
        longer.insert (longer.end(), extra, std::uint8_t { 'Q' });
        EXPECT_EQ (HiddenTextCodec::decode (longer), "tail") << extra << " extra characters";
    }
}

TEST (HiddenTextCodec, EmptyStoredTextGivesEmptyText)
{
    EXPECT_EQ (HiddenTextCodec::decode ({}), "");
}

// 0x01, 0x02 must read as 1 * 256 + 2 = 258; the opposite byte order would give 513. 0x02, 0x3f
// claims 575 and is cut to 574.
TEST (HiddenTextCodec, ReadsTheLengthBigEndianAndClampsItToTheBlock)
{
    struct Case { std::uint8_t high, low; std::size_t expectedLength; };
    const Case cases[] = { { 0x00, 0x00, 0 },
                           { 0x01, 0x02, 258 },
                           { 0x02, 0x3e, 574 },
                           { 0x02, 0x3f, 574 },   // one past what the block holds
                           { 0xff, 0xff, 574 } }; // a crafted stored text claiming 65535 bytes

    for (const auto& c : cases)
    {
        // Goes through scramble, not encode, because encode throws for texts that are too long and
        // so cannot yield these lengths.
        const auto decoded = HiddenTextCodec::decode (HiddenTextEncoder::scramble (blockFilledWith ('z', c.high, c.low)));
        EXPECT_EQ (decoded, std::string (c.expectedLength, 'z')) << "length bytes " << int (c.high) << ", " << int (c.low);
    }
}

// Built by hand rather than through the encoder, so a mistake both share cannot hide: each stored
// character is the base64 character minus the key byte of its position.
TEST (HiddenTextCodec, AddsTheFivePositionKeyBeforeReadingBase64)
{
    // One character repeated throughout makes every byte of the block equal, so the permutation
    // has no effect and the result depends on the key and the base64 reading alone.
    struct Case { char base64Character; std::string expected; };
    const Case cases[] = { { 'A', "" },                          // all-zero block
                           { '/', std::string (574, '\xff') },   // every byte 0xff: length 65535, clamped
                           { '=', std::string (574, '\xff') } }; // outside the alphabet counts as all bits set

    for (const auto& c : cases)
    {
        Stored stored (HiddenTextCodec::storedLength);
        // The subtraction is unsigned and cut to a byte, so it wraps modulo 256. For '/', which is
        // 47, a key byte of 50 would store 253, and adding 50 again gives 303, which is 47 in a
        // byte.
        for (std::size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<std::uint8_t> (static_cast<unsigned> (c.base64Character) - HiddenTextCodec::keyAt (i));

        EXPECT_EQ (HiddenTextCodec::decode (stored), c.expected) << "character " << c.base64Character;
    }
}

// A position hit twice would lose one byte and leave another place unfilled. All targets in range,
// and as many distinct ones as positions, mean that each place is hit exactly once.
TEST (HiddenTextCodec, PermutationMovesEveryPositionToADistinctPosition)
{
    std::set<std::size_t> targets;
    for (std::size_t position = 0; position < HiddenTextCodec::blockSize; ++position)
    {
        const auto target = HiddenTextCodec::permutedPosition (position);
        ASSERT_LT (target, HiddenTextCodec::blockSize);
        targets.insert (target);
    }

    EXPECT_EQ (targets.size(), HiddenTextCodec::blockSize);
}

TEST (HiddenTextEncoder, RefusesTextsLongerThanTheBlock)
{
    // One byte over the limit is the shortest text to be refused; it must throw rather than be cut
    // silently.
    EXPECT_THROW (HiddenTextEncoder::encode (std::string (HiddenTextCodec::maxTextBytes + 1, 'x')), std::length_error);
}
} // namespace
