#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <span>

// Texts the plug-in keeps only in scrambled form (see HiddenTextCodec.h). Every accessor
// rebuilds its text from its own stored form on each call and caches nothing, so it may be
// called from any thread. Code that uses a text in one place only calls decode in place on
// the stored form from HiddenTextStore.h.
namespace HiddenText
{
juce::String decode (std::span<const std::uint8_t> stored);

juce::String productId();
juce::String pluginVersion();
juce::String settingsSubfolder();
juce::String instanceIdKey();
juce::String scaleKey();
juce::String infobarLinkText();
juce::String utmSource();
juce::String utmMedium();
juce::String instanceIdParameter();
juce::String postMethod();
juce::String tempoRedoSpeedToken();
juce::String tempoKeepPitchToken();

// The base folder of the preset folders. Only names it: creating it is the preset
// manager's business.
juce::File presetRootFolder();
} // namespace HiddenText
