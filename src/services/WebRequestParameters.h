#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// The parameters of one web request, sent in this order; a name may occur more than once.
using WebRequestParameters = std::vector<std::pair<juce::String, juce::String>>;

// The address with each parameter appended in order.
juce::URL withParameters (juce::URL address, const WebRequestParameters& parameters);
