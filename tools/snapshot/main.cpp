// lowtide-snapshot <outdir> [page…]
//
// Builds the editor's views without a window and writes pictures of them at 1x and at the
// editor's 1.5x scale. Without page names every registered page is written. The committed
// pictures live in docs/screens/.
//
// Before anything is created the per-user folders point at a fresh private folder, so the tool
// never reads or writes the user's own settings or presets, and every run starts from the same
// first-run state.

#include "SnapshotPages.h"

#include <cstdlib>
#include <iostream>

namespace snapshot
{
std::vector<Page>& registeredPages()
{
    static std::vector<Page> pages;
    return pages;
}

bool writeSnapshot (juce::Component& component, float scale, const juce::File& file)
{
    return writeImage (component.createComponentSnapshot (component.getLocalBounds(), true, scale), file);
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

void runTimers (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace snapshot

namespace
{
juce::File makePrivateUserFolders()
{
    auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("lowtide-snapshot", {}, false);
    for (const auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
    {
        const auto folder = root.getChildFile (variable);
        folder.createDirectory();
        setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }
    return root;
}
} // namespace

int main (int argc, char** argv)
{
    // An option where the folder belongs (`--help`) would otherwise become a folder of pictures.
    if (argc < 2 || argv[1][0] == '-')
    {
        std::cerr << "usage: lowtide-snapshot <outdir> [page...]\n";
        return 2;
    }

    const auto privateFolders = makePrivateUserFolders();
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        const juce::File outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        outputFolder.createDirectory();

        juce::StringArray requested;
        for (int i = 2; i < argc; ++i)
            requested.add (argv[i]);

        // Names are ticked off `wanted` as their pages are written; `requested` keeps deciding
        // which pages run, so the last requested page does not open the way to all later ones.
        auto wanted = requested;

        for (const auto& page : snapshot::registeredPages())
        {
            if (! requested.isEmpty() && ! requested.contains (page.name))
                continue;
            wanted.removeString (page.name);
            if (! page.write (outputFolder))
            {
                std::cerr << "page " << page.name << " failed\n";
                status = 1;
            }
        }

        for (const auto& unknown : wanted)
        {
            std::cerr << "no page named " << unknown << "\n";
            status = 2;
        }
    }
    privateFolders.deleteRecursively();
    return status;
}
