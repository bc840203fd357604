/*
 * Builds one component that holds live widgets frozen in chosen states, so that a single snapshot
 * shows them side by side. The constructor does all the layout: each section records a heading,
 * creates its widgets and passes them to place, which positions them, makes them visible and
 * records a caption. The alert box is the exception and is positioned by hand. Painting then only
 * fills the ground and draws the recorded captions, while the widgets paint themselves as
 * children. Section tops are fixed numbers, so a new or taller section means moving those below it
 * and checking the page height.
 */
#pragma once

// The `widgets` page: every widget and look in each of its states, labelled, on the editor's
// dark ground.

#include "resources/Palette.h"
#include "widgets/ButtonFace.h"
#include "widgets/DialogLooks.h"
#include "widgets/SliderLooks.h"
#include "widgets/SvgButton.h"
#include "widgets/WrenDrawableButton.h"
#include "widgets/WrenSlider.h"

#include <BinaryData.h>

namespace snapshot
{
namespace widgetsPage
{
inline const juce::Colour pageBackground { 0xFF1C1D20 };
inline const juce::Colour captionColour { 0xFFB0B0B4 };
constexpr int cellWidth = 230;
constexpr int captionHeight = 16;

inline juce::Font embeddedFont (const char* data, int size, float height)
{
    // A font made from a bare typeface has a default height, so the wanted one is set on the copy
    // that withHeight returns.
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)).withHeight (height);
}

inline std::unique_ptr<juce::Drawable> embeddedDrawable (const char* data, int size)
{
    // The caller owns the result, which is null when the data cannot be read as an image or SVG.
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

class WidgetsPage : public juce::Component
{
public:
    WidgetsPage()
    {
        const auto regular = embeddedFont (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize, 14.0f);
        const auto light = embeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, 14.0f);

        addIconButtons (regular);
        addFaces (regular);
        addToggleButtons (light);
        addSliders();
        addAlertBox();
        // Four cells of 230 plus 20 give 940, a margin of 10 on either side. The lowest item, the
        // alert box, ends at 474 + 150 = 624.
        setSize (4 * cellWidth + 20, 640);
    }

    ~WidgetsPage() override
    {
        // Components do not own their look, so it is detached here while both still exist.
        for (auto& slider : sliders)
            slider->setLookAndFeel (nullptr);
        // Stays null when there was no display to build the alert box on.
        if (alert != nullptr)
            alert->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (pageBackground);
        g.setColour (captionColour);
        g.setFont (juce::Font (12.0f));
        for (const auto& caption : captions)
            g.drawText (caption.text, caption.area, juce::Justification::centredLeft, true);
    }

    // The toggle buttons in the order of their cells: off, hovered, on, disabled; with an icon,
    // then with a label.
    const std::vector<std::unique_ptr<WrenDrawableButton>>& toggleButtons() const noexcept { return toggles; }

private:
    // Holds headings and state lines alike. The area is fixed when recorded, so moving a widget
    // later would leave its caption behind.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<int> area;
    };

    // Places `widget` in a cell of the grid and writes the state under it.
    void place (juce::Component& widget, int column, int top, const juce::String& text)
    {
        // Column 2, for example, starts at 10 + 2 * 230 = 470.
        const auto x = 10 + column * cellWidth;
        widget.setTopLeftPosition (x, top);
        addAndMakeVisible (widget);
        // The widget must already have its size and position, because the caption hangs 4 px below
        // its bottom edge. A slider 40 high at top 316 gets its caption at 360, ending at 376,
        // just above the next row at 380.
        captions.push_back ({ text, { x, widget.getBottom() + 4, cellWidth - 10, captionHeight } });
    }

    void heading (const juce::String& text, int top)
    {
        captions.push_back ({ text.toUpperCase(), { 10, top, 4 * cellWidth, captionHeight } });
    }

    void addIconButtons (const juce::Font& font)
    {
        heading ("Icon button on a face", 8);
        const auto face = makeButtonFace (juce::Colour (0xFF3A3B3F), {}, nullptr, 127.0f, 0.0f, 0.0f, 0.0f);
        const auto hover = makeButtonFace (juce::Colour (0xFF55565A), {}, nullptr, 127.0f, 0.0f, 0.0f, 0.0f);
        const char* states[] { "idle", "hovered", "disabled", "busy" };

        for (int i = 0; i < 4; ++i)
        {
            // The vector holds pointers, so this reference to the button stays valid when later
            // additions make the vector grow.
            auto& button = *iconButtons.emplace_back (std::make_unique<SvgButton> ("save", "Save", *face, font, juce::Colours::white,
                                                                                   14.0f, 0.0f, 0.0f, 0.0f, false, [] {}));
            button.setHoverDrawable (*hover);
            place (button, i, 30, states[i]);
        }
        // The indices follow the order of `states`, with button 0 left idle. The hover is set once
        // the buttons are visible, since becoming visible resets it from the pointer.
        iconButtons[1]->setState (juce::Button::buttonOver);
        iconButtons[2]->setDisabled (true);
        iconButtons[3]->setBusy (true);
    }

    void addFaces (const juce::Font& font)
    {
        heading ("Button faces", 86);
        struct FaceCase
        {
            juce::Colour fill;
            juce::Colour outline;
            float width;
            float outlineThickness;
            juce::Colour text;
            const char* label;
            const char* caption;
        };

        // An empty colour is transparent and goes with an outline thickness of 0 for the faces
        // without an outline.
        const FaceCase cases[] {
            { juce::Colour (0xFF000000), {}, 211.0f, 0.0f, juce::Colours::white, "Ok", "211 wide" },
            { juce::Colour (0xFFFFFFFF), juce::Colour (0xFF000000), 211.0f, 1.0f, juce::Colours::black, "Cancel", "211 wide, 1 px outline" },
            { paletteAmber, {}, 127.0f, 0.0f, juce::Colours::black, "Learn more", "127 wide" },
        };

        for (int i = 0; i < 3; ++i)
        {
            const auto& c = cases[i];
            const auto face = makeButtonFace (c.fill, c.outline, nullptr, c.width, c.outlineThickness, 0.0f, 0.0f);
            auto& button = *faceButtons.emplace_back (std::make_unique<SvgButton> ("face", c.label, *face, font, c.text, 14.0f,
                                                                                   0.0f, 0.0f, 0.0f, false, [] {}));
            place (button, i, 108, c.caption);
        }
    }

    void addToggleButtons (const juce::Font& font)
    {
        heading ("Toggle buttons", 164);
        struct ToggleCase
        {
            // The button's own text here, unlike in the other case tables, where `caption` is the
            // line under the cell; that line is `state` in this one.
            const char* caption;
            const char* state;
            bool withIcon;
            bool on;
            bool hovered;
            bool disabled;
        };

        // The order matters twice: the first four fill the upper row and the rest the lower, and
        // toggleButtons() promises it to callers. Case 5 lands in column 5 % 4 = 1 at top 240.
        const ToggleCase cases[] {
            { "Reverb", "off, icon", true, false, false, false },
            { "Reverb", "hovered, icon", true, false, true, false },
            { "Reverb", "on, icon", true, true, false, false },
            { "Reverb", "disabled, icon", true, false, false, true },
            { "Halftime", "off, label", false, false, false, false },
            { "Halftime", "hovered, label", false, false, true, false },
            { "Halftime", "on, label", false, true, false, false },
            { "Halftime", "disabled, label", false, false, false, true },
        };

        for (int i = 0; i < 8; ++i)
        {
            const auto& c = cases[i];
            // Stays null for the label cases, which pass a short text to the button instead.
            auto icon = c.withIcon ? embeddedDrawable (BinaryData::small_white_reverb_icon_svg, BinaryData::small_white_reverb_icon_svgSize)
                                   : nullptr;
            // The text is not ASCII, so it goes through CharPointer_UTF8; juce::String expects
            // plain ASCII from a bare char literal.
            auto& button = *toggles.emplace_back (std::make_unique<WrenDrawableButton> (
                "toggle", c.caption, font, [] {}, c.withIcon ? juce::String() : juce::String (juce::CharPointer_UTF8 ("\xc2\xbd")),
                c.withIcon ? 4.0f : 0.0f, font, std::move (icon)));
            button.setOn (c.on);
            button.setDisabled (c.disabled);
            place (button, i % 4, i < 4 ? 186 : 240, c.state);
            // After place: becoming visible makes a button take its state from the pointer.
            if (c.hovered)
                button.setState (juce::Button::buttonOver);
        }
    }

    void addSliders()
    {
        heading ("Speed and pitch sliders", 296);
        struct SliderCase
        {
            bool speed;
            double value;
            const char* caption;
        };

        const SliderCase cases[] {
            { true, -12.0, "speed -12" }, { true, -6.0, "speed -6" }, { true, 0.0, "speed 0" },
            { false, -6.0, "pitch -6" },  { false, 0.0, "pitch 0" },  { false, 5.0, "pitch +5" },
        };

        for (int i = 0; i < 6; ++i)
        {
            const auto& c = cases[i];
            // The first branch is converted to the base pointer by hand because the two derived
            // unique_ptr types have no common type for the conditional. Each slider gets its own
            // look, kept alive in `looks`.
            auto& look = *looks.emplace_back (c.speed ? std::unique_ptr<juce::LookAndFeel_V4> (std::make_unique<SpeedSliderCLAF>())
                                                      : std::make_unique<PitchSliderCLAF>());
            auto& slider = *sliders.emplace_back (std::make_unique<WrenSlider>());
            // Comes before setValue because a slider clamps to its current range: -12 set against
            // a range starting at 0 would end up as 0. Speed stops at 0, while pitch runs to +12.
            slider.setRange (-12.0, c.speed ? 0.0 : 12.0, 0.01);
            slider.setLookAndFeel (&look);
            slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
            slider.setValue (c.value, juce::dontSendNotification);
            // Sized before place, which reads the bottom edge. At 209 wide, a slider in column 0
            // ends at 219, clear of the next cell at 240.
            slider.setSize (209, 40);
            place (slider, i % 3, i < 3 ? 316 : 380, c.caption);
        }
    }

    // An alert window needs a display to lay itself out; without one the page says so instead.
    void addAlertBox()
    {
        heading ("Dialog look", 452);
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            // Takes the spot where the box would have been, and the early return leaves `alert`
            // null.
            captions.push_back ({ "(no display: alert box left out)", { 10, 474, 400, captionHeight } });
            return;
        }

        alert = std::make_unique<juce::AlertWindow> ("Speed", "Type the speed in semitones, from -12 to 0.",
                                                     juce::MessageBoxIconType::NoIcon);
        alert->setLookAndFeel (&dialogLook);
        alert->addButton ("Save", 1);
        alert->addButton ("Cancel", 0);
        // Size and position come after the buttons, since adding a button makes the window lay
        // itself out again and would override them.
        alert->setSize (420, 150);
        alert->setTopLeftPosition (10, 474);
        // As a child of the page, the box is painted into the snapshot instead of standing as a
        // desktop window of its own.
        addAndMakeVisible (*alert);
    }

    std::vector<Caption> captions;
    std::vector<std::unique_ptr<SvgButton>> iconButtons;
    std::vector<std::unique_ptr<SvgButton>> faceButtons;
    std::vector<std::unique_ptr<WrenDrawableButton>> toggles;
    // Declared before `sliders`: members are destroyed in reverse order, so the looks outlive the
    // sliders that use them.
    std::vector<std::unique_ptr<juce::LookAndFeel_V4>> looks;
    std::vector<std::unique_ptr<WrenSlider>> sliders;
    // Declared before `alert` for the same reason.
    JuceDialogCustomLookAndFeel dialogLook;
    std::unique_ptr<juce::AlertWindow> alert;
};
} // namespace widgetsPage

using widgetsPage::WidgetsPage;
} // namespace snapshot
