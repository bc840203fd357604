#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// One advertisement as the ad service describes it. Every field may be empty.
struct AdRecord
{
    juce::String adPublicId;        // sent back when the ad has been viewed
    juce::String adCopy;            // the one line of text the banner shows
    juce::String adCopyHighlighted; // the part of adCopy drawn in bold
    juce::String imageUrl;          // the picture; empty unless it is a permitted web address
    juce::String linkUrl;           // what the link button opens; empty unless it can be opened
    juce::String linkButtonText;    // the link button's label
};

// The record an ad service reply describes, or nothing when the reply is no JSON object with
// at least one property. Values of any type are taken as text; control characters are removed
// and over-long texts cut; addresses that may not be fetched or opened become empty.
std::optional<AdRecord> readAdReply (const juce::String& body);

// True when no array or object in the JSON text lies deeper than maxDepth (brackets inside
// strings do not count). The framework's parser recurses once per level, so a reply is checked
// with this before it is parsed.
bool jsonNestingWithin (const juce::String& json, int maxDepth);
