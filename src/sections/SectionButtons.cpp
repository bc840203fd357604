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
    return dynamic_cast<WrenSlider*> (section.findChildWithID (id));
}

std::unique_ptr<SvgButton> createArrow (juce::Component& section,
                                        PluginProcessorEditor& editor,
                                        const SectionArrowArt& art,
                                        const juce::Font& valueFont,
                                        const ArrowRow& row)
{
    const auto& icon = row.pointsDown ? *art.arrowLeftIcon : *art.arrowRightIcon;
    auto click = [safeSection = safe (section), &editor, row] {
        if (safeSection == nullptr)
            return;
        auto& processor = editor.pluginProcessor;
        if (row.lockedWhileSpinningDown && isSpinningDown (processor))
            return;

        float value = 0.0f;
        if (row.parameter != nullptr)
        {
            if (auto* parameter = processor.*row.parameter)
                value = parameter->get();
        }
        else if (auto* slider = childSlider (*safeSection, row.sliderId))
        {
            value = static_cast<float> (slider->getValue());
        }

        const bool requestForward = row.forward == ArrowRow::Forward::always
                                    || (row.forward == ArrowRow::Forward::unlessChopMode && processor.playbackMode.load() != PlaybackMode::chop);
        (editor.*row.helper) (requestForward, true, row.nextValue (value));
    };

    auto button = std::make_unique<SvgButton> (row.componentName, juce::String(), icon, valueFont, labelColour, labelFontHeight,
                                               0.0f, arrowY, arrowPadding, false, std::move (click));
    button->setComponentID (row.componentId);
    button->mouseEnterCallback = [safeSection = safe (section), &editor, hint = row.hint] {
        if (safeSection != nullptr)
            editor.hintText = hint();
    };
    button->mouseExitCallback = [safeSection = safe (section), &editor] {
        if (safeSection != nullptr)
            editor.hintText = {};
    };
    return button;
}
} // namespace

bool isSpinningDown (const PluginProcessor& processor)
{
    // The parameter reads as set from a normalised 0.5 up.
    return processor.spindownParameter != nullptr && processor.spindownParameter->get();
}

float stepDownToMultiple (float value, float step) noexcept
{
    return (std::ceil (value / step - 0.001f) - 1.0f) * step;
}

float stepUpToMultiple (float value, float step) noexcept
{
    return (std::floor (value / step + 0.001f) + 1.0f) * step;
}

std::pair<ArrowRow, ArrowRow> pitchArrowRows (const juce::String& downId, const juce::String& upId)
{
    return { { downId, "LeftButton", true, &PluginProcessor::pitchParameter, {}, [] (float v) { return stepDownToMultiple (v); },
               &PluginProcessorEditor::changePitch, ArrowRow::Forward::never, true,
               [] { return juce::String ("Click to reduce the pitch of the audio by one whole semitone."); } },
             { upId, "RightButton", false, &PluginProcessor::pitchParameter, {}, [] (float v) { return stepUpToMultiple (v); },
               &PluginProcessorEditor::changePitch, ArrowRow::Forward::never, true,
               [] { return juce::String ("Click to increase the pitch of the audio by one whole semitone."); } } };
}

std::pair<std::unique_ptr<SvgButton>, std::unique_ptr<SvgButton>> createArrowPair (juce::Component& section,
                                                                                 PluginProcessorEditor& editor,
                                                                                 const SectionArrowArt& art,
                                                                                 const juce::Font& valueFont,
                                                                                 const ArrowRow& down,
                                                                                 const ArrowRow& up)
{
    auto downArrow = createArrow (section, editor, art, valueFont, down);
    auto upArrow = createArrow (section, editor, art, valueFont, up);
    downArrow->setHoverDrawable (*art.arrowLeftHoverIcon);
    upArrow->setHoverDrawable (*art.arrowRightHoverIcon);
    section.addAndMakeVisible (*downArrow);
    section.addAndMakeVisible (*upArrow);
    return { std::move (downArrow), std::move (upArrow) };
}

std::unique_ptr<SvgButton> createValueButton (juce::Component& section,
                                              PluginProcessorEditor& editor,
                                              const juce::Drawable& face,
                                              const juce::Font& valueFont,
                                              const ValueButtonRow& row)
{
    const auto requestDialog = [safeSection = safe (section), &editor, dialog = row.dialog] {
        if (safeSection != nullptr)
            editor.requestDialog (dialog);
    };

    auto button = std::make_unique<SvgButton> (row.componentName, juce::String(), face, valueFont, labelColour, labelFontHeight,
                                               0.0f, 0.0f, 0.0f, false, requestDialog);
    button->setComponentID (row.componentId);
    button->mouseEnterCallback = [safeSection = safe (section), &editor, hint = row.hint] {
        if (safeSection != nullptr)
            editor.hintText = hint;
    };
    button->mouseExitCallback = [safeSection = safe (section), &editor] {
        if (safeSection != nullptr)
            editor.hintText = {};
    };

    auto* target = button.get();
    button->rightClickCallback = [safeSection = safe (section), target, requestDialog, row] (const juce::MouseEvent&) {
        if (safeSection == nullptr)
            return;
        // The menu answers later; by then the section may have gone.
        auto reset = [safeSection, id = row.resetSliderId, value = row.resetValue] {
            if (safeSection == nullptr)
                return;
            if (auto* slider = childSlider (*safeSection, id))
                slider->setValue (value, juce::sendNotificationSync);
        };
        SliderContextMenu::show (target, std::move (reset), requestDialog);
    };
    return button;
}

std::unique_ptr<juce::DrawableRectangle> makeValueButtonFace (float width, float height)
{
    auto face = std::make_unique<juce::DrawableRectangle>();
    face->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, width, height)));
    face->setFill (juce::FillType (juce::Colour (0x00000000)));
    face->setStrokeFill (juce::FillType (juce::Colours::transparentBlack));
    return face;
}

juce::String siblingEditionHint()
{
    return "Use Veltrune Hightide to make it faster. Please visit " + HiddenText::decode (HiddenTextStore::webLinkBaseAddress)
           + " for more information.";
}
