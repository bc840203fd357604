#pragma once

#include <juce_core/juce_core.h>

// The plug-in talks to the network over https only. The one exception is plain http to
// 127.0.0.1, which tests need for their loopback server; it exists only while a
// LoopbackHttpAllowance is alive, and no production code creates one.
bool isPermittedWebAddress (const juce::URL& address);

class LoopbackHttpAllowance
{
public:
    LoopbackHttpAllowance();
    ~LoopbackHttpAllowance();

private:
    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpAllowance)
};
