#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace snapshot
{
// One page of the tool: writes its PNG files into the output folder and returns false on failure.
struct Page
{
    juce::String name;
    std::function<bool (const juce::File& outputFolder)> write;
};

std::vector<Page>& registeredPages();

// A page file declares `const snapshot::PageRegistration page { "name", writer };` at namespace scope.
struct PageRegistration
{
    PageRegistration (juce::String name, std::function<bool (const juce::File&)> write)
    {
        registeredPages().push_back ({ std::move (name), std::move (write) });
    }
};

// Paints `component` as the editor would show it at `scale` (no window needed) and writes the
// picture to `file`. Returns false if the file cannot be written.
bool writeSnapshot (juce::Component& component, float scale, const juce::File& file);

// Writes a picture made elsewhere to `file` as PNG. Returns false if the file cannot be written.
bool writeImage (const juce::Image& image, const juce::File& file);

// Lets the message loop run for a while so that timers fire as they would in a window.
void runTimers (int milliseconds);
} // namespace snapshot
