// Writes the `widgets` page.

#include "SnapshotPages.h"
#include "WidgetsPage.h"

namespace
{
bool writeWidgetsPage (const juce::File& folder)
{
    snapshot::WidgetsPage page;
    // One page object serves both scales. A failed 1x write skips the 1.5x picture and makes main
    // report the page as failed.
    return snapshot::writeSnapshot (page, 1.0f, folder.getChildFile ("widgets@1x.png"))
           && snapshot::writeSnapshot (page, 1.5f, folder.getChildFile ("widgets@1.5x.png"));
}

const snapshot::PageRegistration page { "widgets", writeWidgetsPage };
} // namespace
