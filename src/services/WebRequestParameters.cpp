/*
 * Adds each name and value to its own copy of the address, in iteration order.
 */
#include "services/WebRequestParameters.h"

juce::URL withParameters (juce::URL address, const WebRequestParameters& parameters)
{
    for (const auto& [name, value] : parameters)
        address = address.withParameter (name, value);

    return address;
}
