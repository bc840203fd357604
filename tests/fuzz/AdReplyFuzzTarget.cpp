// An ad service reply's body, from the bytes on the wire to the ad record.
#include "ads/AdReply.h"
#include "services/ReplyText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    (void) readAdReply (replyText (juce::MemoryBlock (data, size)));
    return 0;
}
