/*
 * Renders a component into an image and writes it out as a PNG, checking the stream before it
 * reports success.
 */
#include "infobar/EditorScreenshot.h"

juce::String screenshotFileName (juce::int64 timeMs)
{
    return "Screenshot " + juce::Time (timeMs).formatted ("%Y-%m-%d") + " " + juce::String (timeMs / 1000) + ".png";
}

juce::File saveScreenshot (juce::Component& component, const juce::File& folder, juce::int64 timeMs)
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0)
        return {};

    // A stream opened on an existing file appends to it, which would corrupt the earlier shot.
    auto file = folder.getChildFile (screenshotFileName (timeMs));
    if (file.exists())
        file = file.getNonexistentSibling();

    const float scale = juce::jmax (1.0f, 4.0f * component.getDesktopScaleFactor());
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, scale);

    // The inner block ends before the clean-up, so the stream has closed the file by the time it
    // is deleted.
    bool written = false;
    {
        juce::FileOutputStream stream (file, 16384);
        if (stream.openedOk())
        {
            written = juce::PNGImageFormat().writeImageToStream (image, stream);
            // Up to 16384 bytes may still be in the buffer, so a full disk can show only here; the
            // status is read afterwards.
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
    }

    if (! written)
    {
        file.deleteFile();
        return {};
    }
    return file;
}
