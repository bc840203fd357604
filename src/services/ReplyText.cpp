#include "services/ReplyText.h"

juce::String replyText (const juce::MemoryBlock& body)
{
    const auto size = body.getSize();
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max())
        || (size == 3 && juce::CharPointer_UTF8::isByteOrderMark (body.getData())))
        return {};

    // The text ends at its first zero character: the framework's JSON parser reads on past the
    // terminator when the body holds one.
    const auto text = juce::String::createStringFromData (body.getData(), static_cast<int> (size));
    return juce::String::fromUTF8 (text.toRawUTF8());
}
