/*
 * Judges an address by its scheme, its domain and a process-wide count of living
 * LoopbackHttpAllowance objects.
 */
#include "services/WebAddressPolicy.h"

#include <atomic>

namespace
{
// A count rather than a flag, so allowances may overlap: when one of two ends, 1 remains and
// loopback stays permitted.
std::atomic<int> loopbackAllowances { 0 };
}

bool isPermittedWebAddress (const juce::URL& address)
{
    const auto scheme = address.getScheme();

    if (scheme == "https")
        return address.getDomain().isNotEmpty();

    return scheme == "http" && address.getDomain() == "127.0.0.1" && loopbackAllowances.load() > 0;
}

LoopbackHttpAllowance::LoopbackHttpAllowance()  { ++loopbackAllowances; }
LoopbackHttpAllowance::~LoopbackHttpAllowance() { --loopbackAllowances; }
