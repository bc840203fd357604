/*
 * Checks that the pictures, fonts and agreement text compiled into the binary can be found by name
 * and are fit for use. Tables of expected names and sizes drive the tests, and small helpers turn
 * a resource name into bytes, a drawable or a typeface. Apart from the lookup test, which compares
 * against the generated symbols directly, the tests load through those helpers, so a misspelt name
 * shows up as empty data and then as a failed check. The tests share only constant tables and can
 * run in any order.
 */
#include "BinaryData.h"
#include "resources/Palette.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Pairs the name used for lookup at run time with the symbol the compiler resolves, so a wrong
// name in a row fails the test while a missing symbol already fails the build.
struct NamedResource
{
    const char* variableName;
    const char* fileName;
    // Points at the embedded array itself and is compared by address, so the row owns nothing and
    // copies nothing.
    const char* data;
    int size;
};

// Every resource the views refer to, plus the ones only reachable by name.
const NamedResource namedResources[] {
    { "Fredoka_ttf", "Fredoka.ttf", BinaryData::Fredoka_ttf, BinaryData::Fredoka_ttfSize },
    { "SofiaSansBold_ttf", "SofiaSans-Bold.ttf", BinaryData::SofiaSansBold_ttf, BinaryData::SofiaSansBold_ttfSize },
    { "SofiaSansLight_ttf", "SofiaSans-Light.ttf", BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize },
    { "SofiaSansRegular_ttf", "SofiaSans-Regular.ttf", BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize },
    { "ad_background_png", "ad_background.png", BinaryData::ad_background_png, BinaryData::ad_background_pngSize },
    { "ad_new_icon_svg", "ad_new_icon.svg", BinaryData::ad_new_icon_svg, BinaryData::ad_new_icon_svgSize },
    { "large_logo_name_svg", "large_logo_name.svg", BinaryData::large_logo_name_svg, BinaryData::large_logo_name_svgSize },
    { "small_logo_name_svg", "small_logo_name.svg", BinaryData::small_logo_name_svg, BinaryData::small_logo_name_svgSize },
    { "small_logo_name_hover_svg", "small_logo_name_hover.svg", BinaryData::small_logo_name_hover_svg, BinaryData::small_logo_name_hover_svgSize },
    { "static_background_png", "static_background.png", BinaryData::static_background_png, BinaryData::static_background_pngSize },
    { "faded_rectangle_svg", "faded_rectangle.svg", BinaryData::faded_rectangle_svg, BinaryData::faded_rectangle_svgSize },
    { "splash_wren_bg_svg", "splash_wren_bg.svg", BinaryData::splash_wren_bg_svg, BinaryData::splash_wren_bg_svgSize },
    { "waveform_green_svg", "waveform_green.svg", BinaryData::waveform_green_svg, BinaryData::waveform_green_svgSize },
    { "big_white_arrow_left_svg", "big_white_arrow_left.svg", BinaryData::big_white_arrow_left_svg, BinaryData::big_white_arrow_left_svgSize },
    { "big_white_arrow_right_svg", "big_white_arrow_right.svg", BinaryData::big_white_arrow_right_svg, BinaryData::big_white_arrow_right_svgSize },
    { "small_black_arrow_left_svg", "small_black_arrow_left.svg", BinaryData::small_black_arrow_left_svg, BinaryData::small_black_arrow_left_svgSize },
    { "small_black_arrow_right_svg", "small_black_arrow_right.svg", BinaryData::small_black_arrow_right_svg, BinaryData::small_black_arrow_right_svgSize },
    { "plugin_title_divider_svg", "plugin_title_divider.svg", BinaryData::plugin_title_divider_svg, BinaryData::plugin_title_divider_svgSize },
    { "plugin_title_product_line_svg", "plugin_title_product_line.svg", BinaryData::plugin_title_product_line_svg, BinaryData::plugin_title_product_line_svgSize },
    { "plugin_title_product_name_svg", "plugin_title_product_name.svg", BinaryData::plugin_title_product_name_svg, BinaryData::plugin_title_product_name_svgSize },
    { "plugin_title_product_name_bg_svg", "plugin_title_product_name_bg.svg", BinaryData::plugin_title_product_name_bg_svg, BinaryData::plugin_title_product_name_bg_svgSize },
    { "small_white_forward_icon_svg", "small_white_forward_icon.svg", BinaryData::small_white_forward_icon_svg, BinaryData::small_white_forward_icon_svgSize },
    { "small_white_refresh_icon_svg", "small_white_refresh_icon.svg", BinaryData::small_white_refresh_icon_svg, BinaryData::small_white_refresh_icon_svgSize },
    { "small_white_reverb_icon_svg", "small_white_reverb_icon.svg", BinaryData::small_white_reverb_icon_svg, BinaryData::small_white_reverb_icon_svgSize },
    { "small_white_spindown_icon_svg", "small_white_spindown_icon.svg", BinaryData::small_white_spindown_icon_svg, BinaryData::small_white_spindown_icon_svgSize },
    { "small_white_target_icon_svg", "small_white_target_icon.svg", BinaryData::small_white_target_icon_svg, BinaryData::small_white_target_icon_svgSize },
    { "pitch_semitone_label_svg", "pitch_semitone_label.svg", BinaryData::pitch_semitone_label_svg, BinaryData::pitch_semitone_label_svgSize },
    { "speed_semitone_label_svg", "speed_semitone_label.svg", BinaryData::speed_semitone_label_svg, BinaryData::speed_semitone_label_svgSize },
    { "stretch_factor_label_svg", "stretch_factor_label.svg", BinaryData::stretch_factor_label_svg, BinaryData::stretch_factor_label_svgSize },
    { "title_pitch_svg", "title_pitch.svg", BinaryData::title_pitch_svg, BinaryData::title_pitch_svgSize },
    { "title_speed_svg", "title_speed.svg", BinaryData::title_speed_svg, BinaryData::title_speed_svgSize },
    { "title_stretch_svg", "title_stretch.svg", BinaryData::title_stretch_svg, BinaryData::title_stretch_svgSize },
    { "title_window_svg", "title_window.svg", BinaryData::title_window_svg, BinaryData::title_window_svgSize },
    { "EULA_txt", "EULA.txt", BinaryData::EULA_txt, BinaryData::EULA_txtSize },
    { "big_black_arrow_left_svg", "big_black_arrow_left.svg", BinaryData::big_black_arrow_left_svg, BinaryData::big_black_arrow_left_svgSize },
    { "big_black_arrow_right_svg", "big_black_arrow_right.svg", BinaryData::big_black_arrow_right_svg, BinaryData::big_black_arrow_right_svgSize },
    { "waveform_blue_svg", "waveform_blue.svg", BinaryData::waveform_blue_svg, BinaryData::waveform_blue_svgSize },
    { "waveform_grey_svg", "waveform_grey.svg", BinaryData::waveform_grey_svg, BinaryData::waveform_grey_svgSize },
};

// One row of expected dimensions, keyed by the name passed to the resource lookup. For an SVG the
// numbers are its declared width and height, for a PNG its pixels.
struct PictureSize
{
    const char* variableName;
    int width;
    int height;
};

// The sizes the views lay the pictures out at.
const PictureSize svgSizes[] {
    { "ad_new_icon_svg", 71, 71 },
    { "large_logo_name_svg", 135, 30 },
    { "small_logo_name_svg", 56, 13 },
    { "small_logo_name_hover_svg", 56, 13 },
    { "faded_rectangle_svg", 742, 107 },
    { "splash_wren_bg_svg", 743, 446 },
    { "waveform_green_svg", 5, 178 },
    { "waveform_blue_svg", 5, 178 },
    { "waveform_grey_svg", 5, 178 },
    { "big_white_arrow_left_svg", 16, 30 },
    { "big_white_arrow_right_svg", 16, 30 },
    { "big_black_arrow_left_svg", 16, 30 },
    { "big_black_arrow_right_svg", 16, 30 },
    { "small_black_arrow_left_svg", 7, 12 },
    { "small_black_arrow_right_svg", 7, 12 },
    { "plugin_title_divider_svg", 1, 20 },
    { "plugin_title_product_line_svg", 52, 9 },
    { "plugin_title_product_name_svg", 89, 16 },
    { "plugin_title_product_name_bg_svg", 89, 16 },
    { "small_white_forward_icon_svg", 16, 11 },
    { "small_white_refresh_icon_svg", 9, 9 },
    { "small_white_reverb_icon_svg", 18, 11 },
    { "small_white_spindown_icon_svg", 9, 13 },
    { "small_white_target_icon_svg", 8, 8 },
    { "pitch_semitone_label_svg", 50, 7 },
    { "speed_semitone_label_svg", 50, 7 },
    { "stretch_factor_label_svg", 30, 7 },
    { "title_pitch_svg", 110, 30 },
    { "title_speed_svg", 119, 30 },
    { "title_stretch_svg", 167, 30 },
    { "title_window_svg", 165, 30 },
};

// Kept apart from the SVG table because a PNG is decoded and compared by exact pixel count, while
// an SVG is also checked as XML text and by the bounds of its shapes.
const PictureSize pngSizes[] {
    { "ad_background_png", 522, 443 },
    { "static_background_png", 742, 446 },
};

// Pictures drawn in solid white: the sections recolour them (hover and disabled copies), and the
// settings logo's hover state is white as a whole.
const char* const solidWhitePictures[] {
    "big_white_arrow_left_svg", "big_white_arrow_right_svg",
    "small_black_arrow_left_svg", "small_black_arrow_right_svg",
    "small_white_refresh_icon_svg", "small_white_target_icon_svg",
    "small_white_reverb_icon_svg", "small_white_forward_icon_svg", "small_white_spindown_icon_svg",
    "small_logo_name_hover_svg",
};

// Copies the resource into a block of its own. An unknown name gives an empty block instead of a
// failure here, so callers have to check the size or the object they build from it.
juce::MemoryBlock bytesOf (const char* variableName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (variableName, size);
    return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock (data, (size_t) size);
}

// Parses the bytes anew on each call, so a caller may recolour its drawable without affecting
// another test. The result is null when the data is neither a readable image nor an SVG.
std::unique_ptr<juce::Drawable> drawableOf (const char* variableName)
{
    const auto bytes = bytesOf (variableName);
    return juce::Drawable::createFromImageData (bytes.getData(), bytes.getSize());
}

// Loads the face straight from the embedded bytes, so the glyphs examined do not depend on a font
// of the same name being installed on the machine.
juce::Typeface::Ptr typefaceOf (const char* variableName)
{
    const auto bytes = bytesOf (variableName);
    return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
}

// Maps the character to a glyph number first, then fetches that glyph's shape. The path stays
// empty if the typeface returns no glyph or the glyph has nothing to draw, so an empty result
// alone does not tell the two apart.
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);
    juce::Path outline;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}

// The width is relative to a font height of 1, so callers can compare it with zero but should not
// read it as pixels.
float advanceOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    return typeface.getStringWidth (juce::String::charToString (character));
}
} // namespace

TEST (EmbeddedResources, EveryNameResolvesToItsOwnBytesAndFileName)
{
    for (const auto& resource : namedResources)
    {
        SCOPED_TRACE (resource.variableName);
        // Starts at a value no resource can have, so a lookup that leaves the size untouched
        // cannot pass the checks below.
        int size = -1;
        // Compares pointers, not contents: two resources with identical bytes would still be told
        // apart if their names were swapped.
        EXPECT_EQ (BinaryData::getNamedResource (resource.variableName, size), resource.data);
        EXPECT_EQ (size, resource.size);
        EXPECT_GT (size, 0);
        const auto* fileName = BinaryData::getNamedResourceOriginalFilename (resource.variableName);
        ASSERT_NE (fileName, nullptr);
        // The original name is compared as text because the table's literal and the generated one
        // are separate arrays.
        EXPECT_STREQ (fileName, resource.fileName);
    }
}

TEST (EmbeddedArt, EverySvgDeclaresItsSizeAndItsContentFillsIt)
{
    for (const auto& picture : svgSizes)
    {
        SCOPED_TRACE (picture.variableName);
        const auto bytes = bytesOf (picture.variableName);
        const auto text = bytes.toString();
        const auto xml = juce::parseXML (text);
        // Malformed XML gives null. The ASSERT leaves the whole test, so pictures later in the
        // table are not examined until this one is mended.
        ASSERT_NE (xml, nullptr);
        // A missing attribute reads as 0, which no row of the table expects, so leaving out the
        // width or height fails as well.
        EXPECT_EQ (xml->getIntAttribute ("width"), picture.width);
        EXPECT_EQ (xml->getIntAttribute ("height"), picture.height);
        // The text must match exactly: a 71 by 71 picture needs "0 0 71 71", and commas or
        // decimals would fail even with the same meaning. With the view box equal to the declared
        // size, one SVG unit is one unit of the drawable, so the bounds below can be compared with
        // the table unscaled.
        EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (picture.width) + " " + juce::String (picture.height));

        // Lettering is outlined and nothing relies on features the JUCE parser skips.
        for (const auto* unsupported : { "<text", "<filter", "<mask", "<image", "clip-path" })
            EXPECT_FALSE (text.contains (unsupported)) << unsupported;

        const auto drawable = drawableOf (picture.variableName);
        ASSERT_NE (drawable, nullptr);
        // These bounds come from the shapes, not from the declared size. Artwork that stops short
        // of an edge or sticks out past it therefore fails, even when the attributes are right;
        // the 0.01 leaves room only for rounding.
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
        EXPECT_NEAR (bounds.getWidth(), (float) picture.width, 0.01f);
        EXPECT_NEAR (bounds.getHeight(), (float) picture.height, 0.01f);
    }
}

TEST (EmbeddedArt, PngsDecodeAtTheirPixelSize)
{
    for (const auto& picture : pngSizes)
    {
        SCOPED_TRACE (picture.variableName);
        const auto bytes = bytesOf (picture.variableName);
        // The decoder recognises the format from the bytes and returns an invalid image if it
        // cannot, which has to be ruled out before the dimensions mean anything.
        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
    }
}

// A recoloured copy must change colour as a whole: every visible pixel takes the new colour, so
// no part of the picture was drawn in an almost-white that the replacement misses.
TEST (EmbeddedArt, SolidWhitePicturesRecolourCompletely)
{
    // Enlarging gives thin shapes fully covered pixels to inspect: an icon 8 units wide is drawn
    // 32 pixels wide.
    constexpr float scale = 4.0f;
    for (const auto* name : solidWhitePictures)
    {
        SCOPED_TRACE (name);
        auto copy = drawableOf (name);
        ASSERT_NE (copy, nullptr);
        // replaceColour reports whether it changed anything. The first call must find white, and
        // the second must find none left, which also shows that the replacement colour is not
        // white itself.
        ASSERT_TRUE (copy->replaceColour (juce::Colours::white, paletteLightGrey));
        EXPECT_FALSE (copy->replaceColour (juce::Colours::white, paletteLightGrey));

        // The image starts at the origin and reaches the right and bottom edges of the scaled
        // shapes. Rounding up keeps a partly covered last row or column inside it.
        const auto bounds = copy->getDrawableBounds() * scale;
        juce::Image image (juce::Image::ARGB, (int) std::ceil (bounds.getRight()), (int) std::ceil (bounds.getBottom()), true);
        {
            // The inner scope destroys the graphics context before the pixels are read, so drawing
            // it may still hold back has reached the image by then.
            juce::Graphics g (image);
            copy->draw (g, 1.0f, juce::AffineTransform::scale (scale));
        }

        int solidPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Antialiased edge pixels are partly transparent and cannot equal the opaque
                // palette colour, so only fully opaque ones are compared.
                if (pixel.getAlpha() < 255)
                    continue;
                ++solidPixels;
                ASSERT_EQ (pixel.getARGB(), paletteLightGrey.getARGB()) << "at " << x << ", " << y;
            }
        // Without an opaque pixel the loop would have compared nothing and passed, so at least one
        // is required.
        EXPECT_GT (solidPixels, 0);
    }
}

TEST (EmbeddedFonts, EveryFaceHasRealGlyphsForWhatTheEditorWrites)
{
    // Lists, for each face, the characters it has to supply itself. The strings are UTF-8 bytes
    // written as escapes, which keeps them independent of the encoding the compiler assumes for
    // the source.
    struct FaceNeeds
    {
        const char* variableName;
        const char* characters;
    };
    // The 33⅓ and ½ buttons are labelled in Sofia Sans Light; Fredoka only writes the info bar
    // and dialog texts.
    const FaceNeeds faces[] {
        { "Fredoka_ttf", "0123456789" },
        { "SofiaSansLight_ttf", "0123456789\xc2\xbd\xe2\x85\x93" },
        { "SofiaSansRegular_ttf", "0123456789\xc2\xbd\xe2\x85\x93" },
        { "SofiaSansBold_ttf", "0123456789\xc2\xbd\xe2\x85\x93" },
    };

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.variableName);
        const auto typeface = typefaceOf (face.variableName);
        ASSERT_NE (typeface, nullptr);
        // A character the face lacks is drawn with its "missing glyph" box; a private-use code
        // point is certain to be missing.
        const auto missingGlyph = outlineOf (*typeface, 0xe000);

        // Decoding has to be explicit because the escapes go beyond ASCII. The Sofia Sans strings
        // hold 15 bytes but 12 characters: ten digits, ½ in two bytes and ⅓ in three.
        const auto needed = juce::String::fromUTF8 (face.characters);
        // The cursor points into the string, which must outlive it. It advances by whole
        // characters, so the bytes of a fraction are never tested one by one.
        for (auto cursor = needed.getCharPointer(); ! cursor.isEmpty();)
        {
            const auto character = cursor.getAndAdvance();
            SCOPED_TRACE (juce::String::charToString (character).toStdString());
            // Three checks, since each misses something: a glyph can have a width but no shape,
            // and a missing character can have both by way of the placeholder box, which only the
            // comparison with missingGlyph reveals.
            EXPECT_GT (advanceOf (*typeface, character), 0.0f);
            const auto outline = outlineOf (*typeface, character);
            EXPECT_FALSE (outline.isEmpty());
            EXPECT_FALSE (outline == missingGlyph);
        }
    }
}

TEST (EmbeddedText, AgreementIsPlainUtf8NamingProductAndMaker)
{
    const auto bytes = bytesOf ("EULA_txt");
    // An empty block would satisfy the validity and null-byte checks without testing anything, so
    // a wrong resource name has to stop here.
    ASSERT_GT (bytes.getSize(), 0u);
    const auto* start = static_cast<const char*> (bytes.getData());
    // Validation ends at the first null byte, so text after one would go unchecked. The search on
    // the next line covers this by requiring that there is none.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (start, (int) bytes.getSize()));
    EXPECT_EQ (std::string (start, bytes.getSize()).find ('\0'), std::string::npos);
    // A byte order mark is valid UTF-8 and passes the checks above, so it needs a test of its own.
    EXPECT_FALSE (juce::CharPointer_UTF8::isByteOrderMark (start));

    // The length is passed along because the block holds exactly the resource's bytes, with no
    // terminator added after them.
    const auto text = juce::String::fromUTF8 (start, (int) bytes.getSize());
    EXPECT_TRUE (text.contains ("Veltrune Lowtide"));
    EXPECT_TRUE (text.contains ("Quennel Audio"));
}
