/*
 * Builds arrow and value buttons whose behaviour lives entirely in callbacks made from table rows.
 * An arrow click reads a start value, runs it through the row's step function and hands the result
 * to the edit context. A value button requests a dialog, or resets its slider by way of the
 * slider's own change callback. Callbacks copy what they need from the row but keep a reference to
 * the edit context, which must therefore outlive the buttons.
 */
#include "sections/SectionButtons.h"

#include "services/HiddenText.h"
#include "widgets/SliderContextMenu.h"
#include "widgets/WrenSlider.h"

#include "HiddenTextStore.h"

#include <cmath>

namespace
{
constexpr float arrowY = 293.0f;
constexpr float arrowPadding = 3.0f;
constexpr float labelFontHeight = 14.0f;
const juce::Colour labelColour { 0xFF000000 };

juce::Component::SafePointer<juce::Component> safe (juce::Component& section) { return { &section }; }

WrenSlider* childSlider (juce::Component& section, const juce::String& id)
{
    // Searches direct children only. The result is null when no child has the ID or the child is
    // of another type, so callers test it.
    return dynamic_cast<WrenSlider*> (section.findChildWithID (id));
}

std::unique_ptr<SvgButton> createArrow (juce::Component& section,
                                        EditContext& edit,
                                        const SectionArrowArt& art,
                                        const juce::Font& valueFont,
                                        const ArrowRow& row)
{
    const auto& icon = row.pointsDown ? *art.arrowLeftIcon : *art.arrowRightIcon;
    // The row is captured by value, so the caller's table may be a temporary. The parameter it
    // points to is not copied and must stay valid.
    auto click = [safeSection = safe (section), &edit, row] {
        if (safeSection == nullptr)
            return;
        if (row.lockedWhileSpinningDown && edit.isSpinningDown())
            return;

        // Remains 0 when a slider is named but not found, and the step then starts from 0.
        float value = 0.0f;
        if (row.sliderId.isEmpty())
            value = edit.parameterValue (row.parameter->which);
        else if (auto* slider = childSlider (*safeSection, row.sliderId))
            value = static_cast<float> (slider->getValue());

        // Decided at click time, so a mode switch after the button was built is respected. `never`
        // matches neither test and yields false.
        const bool requestForward = row.forward == ArrowRow::Forward::always
                                    || (row.forward == ArrowRow::Forward::unlessChopMode && edit.state().playbackMode.load() != PlaybackMode::chop);
        edit.changeParameter (row.parameter->which, requestForward, true, row.nextValue (value));
    };

    auto button = std::make_unique<SvgButton> (row.componentName, juce::String(), icon, valueFont, labelColour, labelFontHeight,
                                               0.0f, arrowY, arrowPadding, false, std::move (click));
    button->setComponentID (row.componentId);
    // Keeps the hint function rather than its text, so the wording can follow the state at the
    // moment of entry.
    button->mouseEnterCallback = [safeSection = safe (section), &edit, hint = row.hint] {
        if (safeSection != nullptr)
            edit.setHint (hint());
    };
    // Clears the line whatever it shows, unlike a slider's delayed clear, which first checks that
    // the hint is its own.
    button->mouseExitCallback = [safeSection = safe (section), &edit] {
        if (safeSection != nullptr)
            edit.setHint ({});
    };
    return button;
}
} // namespace

float stepDownToMultiple (float value, float step) noexcept
{
    // Rounding up and then going back one step makes a value already on a multiple move a full
    // step: 3 gives ceil(2.999) - 1 = 2, and 2.4 also gives 2. The tolerance applies after the
    // division, so it is a thousandth of a step, whatever the step's size.
    return (std::ceil (value / step - 0.001f) - 1.0f) * step;
}

float stepUpToMultiple (float value, float step) noexcept
{
    // Mirrors the step down: 2.4 gives floor(2.401) + 1 = 3, while 2.9995 counts as 3 and gives 4.
    return (std::floor (value / step + 0.001f) + 1.0f) * step;
}

std::pair<ArrowRow, ArrowRow> pitchArrowRows (const juce::String& downId, const juce::String& upId)
{
    // The slider ID is left empty in both rows, so a click steps from the pitch parameter's value.
    return { { downId, "LeftButton", true, &parameterInfo (HostParameter::pitch), {}, [] (float v) { return stepDownToMultiple (v); },
               ArrowRow::Forward::never, true,
               [] { return juce::String ("Click to reduce the pitch of the audio by one whole semitone."); } },
             { upId, "RightButton", false, &parameterInfo (HostParameter::pitch), {}, [] (float v) { return stepUpToMultiple (v); },
               ArrowRow::Forward::never, true,
               [] { return juce::String ("Click to increase the pitch of the audio by one whole semitone."); } } };
}

std::pair<std::unique_ptr<SvgButton>, std::unique_ptr<SvgButton>> createArrowPair (juce::Component& section,
                                                                                 EditContext& edit,
                                                                                 const SectionArrowArt& art,
                                                                                 const juce::Font& valueFont,
                                                                                 const ArrowRow& down,
                                                                                 const ArrowRow& up)
{
    auto downArrow = createArrow (section, edit, art, valueFont, down);
    auto upArrow = createArrow (section, edit, art, valueFont, up);
    downArrow->setHoverDrawable (*art.arrowLeftHoverIcon);
    upArrow->setHoverDrawable (*art.arrowRightHoverIcon);
    section.addAndMakeVisible (*downArrow);
    section.addAndMakeVisible (*upArrow);
    // The section holds its children without owning them, so the caller must keep the returned
    // pointers for as long as the arrows should stay on screen.
    return { std::move (downArrow), std::move (upArrow) };
}

std::unique_ptr<SvgButton> createValueButton (juce::Component& section,
                                              EditContext& edit,
                                              const juce::Drawable& face,
                                              const juce::Font& valueFont,
                                              const ValueButtonRow& row)
{
    // Shared by the plain click and the context menu's edit entry, so both open the same dialog.
    const auto requestDialog = [safeSection = safe (section), &edit, dialog = row.dialog] {
        if (safeSection != nullptr)
            edit.requestDialog (dialog);
    };

    auto button = std::make_unique<SvgButton> (row.componentName, juce::String(), face, valueFont, labelColour, labelFontHeight,
                                               0.0f, 0.0f, 0.0f, false, requestDialog);
    button->setComponentID (row.componentId);
    button->mouseEnterCallback = [safeSection = safe (section), &edit, hint = row.hint] {
        if (safeSection != nullptr)
            edit.setHint (hint);
    };
    button->mouseExitCallback = [safeSection = safe (section), &edit] {
        if (safeSection != nullptr)
            edit.setHint ({});
    };

    // Taken before the button is handed to the caller. The callback is stored in the button
    // itself, so the raw pointer is valid whenever a right click runs it.
    auto* target = button.get();
    button->rightClickCallback = [safeSection = safe (section), target, requestDialog, row] (const juce::MouseEvent&) {
        if (safeSection == nullptr)
            return;
        // The menu answers later; by then the section may have gone.
        auto reset = [safeSection, id = row.resetSliderId] {
            if (safeSection == nullptr)
                return;
            // For a slider set up by bindSectionSlider this value is the parameter's default. The
            // synchronous notification is what carries the reset to the parameter; without it only
            // the slider would move.
            if (auto* slider = childSlider (*safeSection, id))
                slider->setValue (slider->getDoubleClickReturnValue(), juce::sendNotificationSync);
        };
        SliderContextMenu::show (target, std::move (reset), requestDialog);
    };
    return button;
}

std::unique_ptr<juce::DrawableRectangle> makeValueButtonFace (float width, float height)
{
    auto face = std::make_unique<juce::DrawableRectangle>();
    // The rectangle's geometry is all the face contributes, as its fill and stroke are both
    // transparent.
    face->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, width, height)));
    face->setFill (juce::FillType (juce::Colour (0x00000000)));
    face->setStrokeFill (juce::FillType (juce::Colours::transparentBlack));
    return face;
}

juce::String siblingEditionHint()
{
    // The address is decoded on each call, when the hint is wanted.
    return "Use Veltrune Hightide to make it faster. Please visit " + HiddenText::decode (HiddenTextStore::webLinkBaseAddress)
           + " for more information.";
}
