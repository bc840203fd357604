#include "ads/AdReply.h"

#include "platform/Launcher.h"
#include "services/NumberText.h"
#include "services/WebAddressPolicy.h"

namespace
{
constexpr int maxReplyNesting = 8;
constexpr int maxIdLength = 128;
constexpr int maxCopyLength = 300;
constexpr int maxButtonTextLength = 40;
constexpr int maxAddressLength = 2048;

bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

juce::String withoutControlCharacters (const juce::String& text)
{
    juce::String cleaned;
    cleaned.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto c : text)
        if (! isControlCharacter (c))
            cleaned += juce::String::charToString (c);

    return cleaned;
}

// Numbers and booleans read as their text; an object or array has no text to show (the
// framework would describe it by its memory address).
juce::String plainText (const juce::var& value)
{
    if (value.isObject() || value.isArray())
        return {};

    return withoutControlCharacters (value.toString());
}

juce::String cleanText (const juce::var& value, int maxLength)
{
    return plainText (value).substring (0, maxLength);
}

// An address is never cut short: a shortened one would lead somewhere else.
juce::String cleanAddress (const juce::var& value, bool (*isUsable) (const juce::String&))
{
    const auto address = plainText (value);
    return address.length() <= maxAddressLength && isUsable (address) ? address : juce::String();
}

bool isFetchablePicture (const juce::String& address)
{
    return isPermittedWebAddress (juce::URL (address));
}

// Follows a JSON text character by character and says whether each one lies inside a string
// (its quotes included), so that the scans below look only at the structure around strings.
class JsonStringTracker
{
public:
    bool isInString (juce::juce_wchar c)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            return true;
        }

        inString = c == '"';
        return inString;
    }

private:
    bool inString = false, escaped = false;
};

// The parser reads integers into 64 bits and exponents into 32 without checking for overflow,
// and reads a minus sign's next character as a digit without looking.
bool numbersFitTheParser (const juce::String& json)
{
    JsonStringTracker strings;
    juce::juce_wchar previous = 0;

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = *p;
        const bool startsNumber = ! strings.isInString (c)
                                  && (c == '-' || juce::CharacterFunctions::isDigit (c))
                                  && ! juce::CharacterFunctions::isLetterOrDigit (previous) && previous != '.';
        if (startsNumber)
        {
            // The parser takes whatever follows a minus sign for a digit, the text's end included.
            if (c == '-' && ! juce::CharacterFunctions::isDigit (*(p + 1).findEndOfWhitespace()))
                return false;
            if (! NumberText::fitsFrameworkReaders (p, NumberText::largestFor64Bits, &p))
                return false;
            previous = '0';
            continue;
        }
        previous = c;
        ++p;
    }
    return true;
}
} // namespace

bool jsonNestingWithin (const juce::String& json, int maxDepth)
{
    int depth = 0;
    JsonStringTracker strings;

    for (auto c : json)
    {
        if (strings.isInString (c))
            continue;

        if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}

std::optional<AdRecord> readAdReply (const juce::String& body)
{
    if (! jsonNestingWithin (body, maxReplyNesting) || ! numbersFitTheParser (body))
        return std::nullopt;

    const auto reply = juce::JSON::parse (body);
    auto* object = reply.getDynamicObject();

    if (object == nullptr || object->getProperties().isEmpty())
        return std::nullopt;

    AdRecord record;
    record.adPublicId = cleanText (reply["ad_public_id"], maxIdLength);
    record.adCopy = cleanText (reply["ad_copy"], maxCopyLength);
    record.adCopyHighlighted = cleanText (reply["ad_copy_highlighted"], maxCopyLength);
    record.imageUrl = cleanAddress (reply["image_url"], isFetchablePicture);
    record.linkUrl = cleanAddress (reply["link_url"], platform::isOpenableWebAddress);
    record.linkButtonText = cleanText (reply["link_button_text"], maxButtonTextLength);
    return record;
}
