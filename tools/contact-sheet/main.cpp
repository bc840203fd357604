// lowtide-contact-sheet <output.png>
//
// Renders every embedded picture through JUCE, the way the editor does, at 1x and at the editor's
// 1.5x scale, and writes them onto one sheet with each file's name and declared size, so the art
// can be reviewed at a glance. The committed sheet lives in docs/contact-sheet.png.

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// cellWidth() and drawCell() walk this whole list, but cellHeight() reads scales[1] as the tallest
// case, so the largest scale has to stay at index 1 or rows will overlap.
constexpr float scales[] { 1.0f, 1.5f };
constexpr int sheetWidth = 1960;
constexpr int margin = 24;
constexpr int labelHeight = 34;
constexpr int checkerSize = 6;

// One picture: drawn either from a drawable (SVG) or from an image (PNG).
struct Picture
{
    juce::String fileName;
    juce::Rectangle<float> declaredBounds;
    std::unique_ptr<juce::Drawable> drawable;
    juce::Image image;

    // Paints at the context's current origin and applies only the scale; the caller places and
    // clips it. A set drawable takes precedence, and the image is used only without one.
    void draw (juce::Graphics& g, float scale) const
    {
        if (drawable != nullptr)
            drawable->draw (g, 1.0f, juce::AffineTransform::scale (scale));
        else
            g.drawImageTransformed (image, juce::AffineTransform::scale (scale));
    }

    // Room for the picture at each scale side by side, each followed by a margin: 100 wide gives
    // 100 + 24 + 150 + 24 = 298. Small pictures are widened to 240 to leave space for the label;
    // 40 wide would otherwise give only 148.
    int cellWidth() const
    {
        auto width = 0.0f;
        for (auto scale : scales)
            width += declaredBounds.getWidth() * scale + margin;
        return juce::jmax (juce::roundToInt (width), 240);
    }

    int cellHeight() const
    {
        return labelHeight + juce::roundToInt (declaredBounds.getHeight() * scales[1]) + margin;
    }
};

// Takes the size from the root element's attributes, not from the drawable, whose bounds follow
// its content. A missing attribute counts as 0, and unparsable XML gives an empty rectangle.
juce::Rectangle<float> declaredSvgSize (const void* data, int size)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), size));
    if (xml == nullptr)
        return {};
    return { static_cast<float> (xml->getDoubleAttribute ("width")),
             static_cast<float> (xml->getDoubleAttribute ("height")) };
}

std::vector<Picture> loadPictures()
{
    std::vector<Picture> pictures;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        Picture picture;
        // Both resource lists share one index. The extension tests below need the original file
        // name, since a resource name is a C++ identifier and has no dot.
        picture.fileName = BinaryData::originalFilenames[i];

        if (picture.fileName.endsWithIgnoreCase (".svg"))
        {
            picture.drawable = juce::Drawable::createFromImageData (data, (size_t) size);
            picture.declaredBounds = declaredSvgSize (data, size);
        }
        else if (picture.fileName.endsWithIgnoreCase (".png"))
        {
            picture.image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
            picture.declaredBounds = picture.image.getBounds().toFloat();
        }
        else
        {
            // Other embedded resources, such as the font that main() loads, are passed over
            // silently.
            continue;
        }

        // A picture that fails to decode is reported and left off the sheet; the run continues and
        // the exit status does not change.
        if (picture.drawable == nullptr && ! picture.image.isValid())
            std::cerr << "cannot decode " << picture.fileName << std::endl;
        else
            pictures.push_back (std::move (picture));
    }

    // Tallest first, so that each row of the sheet holds pictures of similar height.
    std::stable_sort (pictures.begin(), pictures.end(), [] (const auto& a, const auto& b)
                      { return a.declaredBounds.getHeight() > b.declaredBounds.getHeight(); });
    return pictures;
}

// Mostly dark art (the logo for the light ad card) is shown on a light backdrop, the rest on a
// dark one; the checker pattern shows where a picture is transparent.
bool isMostlyDark (const Picture& picture)
{
    // Fractional sizes round up, and the minimum of 1 keeps the probe a valid image even when the
    // declared size is zero.
    const auto size = picture.declaredBounds.getSmallestIntegerContainer();
    juce::Image probe (juce::Image::ARGB, juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
    {
        // The context ends with this inner block, so drawing is complete before the pixels are
        // read.
        juce::Graphics g (probe);
        picture.draw (g, 1.0f);
    }
    double weightedBrightness = 0.0, coverage = 0.0;
    for (int y = 0; y < probe.getHeight(); ++y)
        for (int x = 0; x < probe.getWidth(); ++x)
        {
            const auto pixel = probe.getPixelAt (x, y);
            // Weighting by alpha keeps transparent areas from counting as dark. An opaque pixel of
            // brightness 0.1 and a half-transparent one of 0.8 average (0.1 + 0.4) / 1.5, about
            // 0.33, which is below 0.4 and so dark.
            weightedBrightness += pixel.getFloatAlpha() * pixel.getPerceivedBrightness();
            coverage += pixel.getFloatAlpha();
        }
    // A fully transparent picture has no coverage; testing that first avoids dividing by zero and
    // selects the dark backdrop.
    return coverage > 0.0 && weightedBrightness / coverage < 0.4;
}

void fillChecker (juce::Graphics& g, juce::Rectangle<int> area, bool light)
{
    g.setColour (juce::Colour (light ? 0xffd9d9d9 : 0xff3a3a3a));
    g.fillRect (area);
    g.setColour (juce::Colour (light ? 0xffe9e9e9 : 0xff474747));
    // Rows are counted from the top of the area, and odd rows start one square further right: 6
    // pixels down, 6 / 6 % 2 = 1 shifts x by 6. Squares at the right and bottom edges are cut to
    // the area.
    for (int y = area.getY(); y < area.getBottom(); y += checkerSize)
        for (int x = area.getX() + ((y - area.getY()) / checkerSize % 2) * checkerSize; x < area.getRight(); x += 2 * checkerSize)
            g.fillRect (juce::Rectangle<int> (x, y, checkerSize, checkerSize).getIntersection (area));
}

juce::String sizeText (juce::Rectangle<float> bounds)
{
    return juce::String (bounds.getWidth(), 0) + juce::String::fromUTF8 (" \xc3\x97 ") + juce::String (bounds.getHeight(), 0);
}

void drawCell (juce::Graphics& g, const Picture& picture, juce::Point<int> origin, const juce::Font& font)
{
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (picture.fileName + "   " + sizeText (picture.declaredBounds),
                origin.x, origin.y, picture.cellWidth(), 16, juce::Justification::left, true);

    // Decided once from the 1x rendering, so both scales get the same backdrop.
    const auto lightBackdrop = isMostlyDark (picture);
    auto x = origin.x;
    for (auto scale : scales)
    {
        const auto area = (picture.declaredBounds * scale).getSmallestIntegerContainer()
                              .withPosition (x, origin.y + labelHeight);
        g.setColour (juce::Colour (0xff9a9a9a));
        g.setFont (font.withHeight (12.0f));
        g.drawText (juce::String (scale, 1) + "x", x, origin.y + 17, 60, 14, juce::Justification::left, false);
        fillChecker (g, area, lightBackdrop);
        {
            juce::Graphics::ScopedSaveState state (g);
            // The clip comes before the origin moves because area is in sheet coordinates. It
            // stops art that reaches beyond its declared size from covering its neighbours, and
            // the saved state undoes both changes before the next scale.
            g.reduceClipRegion (area);
            g.setOrigin (area.getPosition());
            picture.draw (g, scale);
        }
        x += area.getWidth() + margin;
    }
}

// Works in two passes, because the image height is known only once every cell has been placed;
// origins keeps the same order as pictures for the second pass.
juce::Image renderSheet (const std::vector<Picture>& pictures, const juce::Font& font)
{
    std::vector<juce::Point<int>> origins;
    juce::Point<int> cursor { margin, margin };
    int rowHeight = 0;
    for (const auto& picture : pictures)
    {
        // Cells must end by 1960 - 24 = 1936. With cells 298 wide, the sixth starts at 1634 and
        // ends at 1932, while the seventh wraps. The first test keeps an overwide cell from
        // leaving an empty row before it.
        if (cursor.x > margin && cursor.x + picture.cellWidth() > sheetWidth - margin)
        {
            cursor = { margin, cursor.y + rowHeight };
            rowHeight = 0;
        }
        origins.push_back (cursor);
        cursor.x += picture.cellWidth() + margin;
        rowHeight = juce::jmax (rowHeight, picture.cellHeight());
    }

    juce::Image sheet (juce::Image::ARGB, sheetWidth, cursor.y + rowHeight + margin, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff262626));
    for (size_t i = 0; i < pictures.size(); ++i)
        drawCell (g, pictures[i], origins[i], font);
    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    // Must outlive all the JUCE graphics work below, so it is created first and stays until main()
    // returns.
    juce::ScopedJuceInitialiser_GUI framework;

    if (argc != 2)
    {
        std::cerr << "usage: lowtide-contact-sheet <output.png>" << std::endl;
        return 2;
    }

    const auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf,
                                                                  (size_t) BinaryData::SofiaSansRegular_ttfSize);
    const auto sheet = renderSheet (loadPictures(), juce::Font (typeface).withHeight (15.0f));

    juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    // FileOutputStream continues at the end of an existing file, so an old sheet has to go first
    // or the new PNG would be appended to it.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (sheet, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << std::endl;
        return 1;
    }
    std::cout << "wrote " << output.getFullPathName() << " (" << sheet.getWidth() << " x " << sheet.getHeight() << ")" << std::endl;
    return 0;
}
