#include "sections/SectionSlider.h"

#include <memory>

SectionSliderKnobs semitoneSliderKnobs (const juce::String& componentId, const HostParameterInfo& parameter)
{
    return { .componentId = componentId, .parameter = &parameter };
}

SectionSliderKnobs stretchSliderKnobs (const juce::String& componentId)
{
    return { .componentId = componentId, .parameter = &parameterInfo (HostParameter::stretch), .snapToResetTolerance = 0.0f, .snapToIntegers = false };
}

namespace
{
// A slider's hint writes, each 5 ms after the mouse event that asked for it. By then the pointer
// may have moved on and another control written its own hint, so only the newest task of the
// slider acts, and a clear takes back only the hint the slider itself wrote.
class SliderHintTasks : public SectionSliderHint,
                        public std::enable_shared_from_this<SliderHintTasks>
{
public:
    SliderHintTasks (juce::Component& sectionToWatch, EditContext& editContext, std::function<void()> updateHintToUse)
        : section (&sectionToWatch), edit (editContext), updateHint (std::move (updateHintToUse))
    {
    }

    void refreshSoon()
    {
        runSoon ([] (SliderHintTasks& tasks) { tasks.write(); });
    }

    void clearSoon()
    {
        runSoon ([] (SliderHintTasks& tasks) {
            if (tasks.edit.hint() == tasks.written)
                tasks.edit.setHint ({});
        });
    }

    void rewriteIfShown() override
    {
        if (section != nullptr && written.isNotEmpty() && edit.hint() == written)
            write();
    }

private:
    void write()
    {
        updateHint();
        written = edit.hint();
    }

    void runSoon (void (*task) (SliderHintTasks&))
    {
        const auto number = ++posted;
        juce::Timer::callAfterDelay (sectionSliderHintDelayMs, [self = shared_from_this(), number, task] {
            if (self->section != nullptr && number == self->posted)
                task (*self);
        });
    }

    // Tasks that arrive after the section has gone do nothing.
    juce::Component::SafePointer<juce::Component> section;
    EditContext& edit;
    std::function<void()> updateHint;
    juce::String written;
    int posted = 0;
};
} // namespace

bool showHostMenuOrReset (juce::Component& section, WrenSlider& slider, const juce::AudioProcessorParameter* parameter, double resetValue)
{
    auto* pluginEditor = section.findParentComponentOfClass<juce::AudioProcessorEditor>();
    auto* hostContext = pluginEditor != nullptr ? pluginEditor->getHostContext() : nullptr;
    if (hostContext != nullptr && parameter != nullptr)
    {
        if (auto hostMenu = hostContext->getContextMenuForParameter (parameter))
        {
            // Hosts without menus of their own still hand one over, empty; showing that would
            // leave the press without any effect, so it counts as no menu.
            auto menu = hostMenu->getEquivalentPopupMenu();
            if (menu.getNumItems() > 0)
            {
                menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&section).withMousePosition());
                return false;
            }
        }
    }

    slider.setValue (resetValue, juce::sendNotificationSync);
    return true;
}

std::shared_ptr<SectionSliderHint> bindSectionSlider (WrenSlider& slider,
                        juce::Component& section,
                        EditContext& edit,
                        bool& isDragging,
                        float firstValue,
                        const SectionSliderKnobs& knobs,
                        std::function<void()> updateHint)
{
    const auto& parameter = *knobs.parameter;
    const double resetValue = parameter.range.defaultValue;
    slider.setComponentID (knobs.componentId);
    slider.setRange (parameter.range.lowest, parameter.range.highest, 0.01);
    slider.setValue (firstValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, resetValue, juce::ModifierKeys::altModifier);
    slider.snapToIntegers = knobs.snapToIntegers;
    if (knobs.snapToResetTolerance > 0.0f)
    {
        slider.snapPoints = { resetValue };
        slider.snapTolerance = knobs.snapToResetTolerance;
    }

    // Every callback reaches the section's members only after the safe pointer said it lives.
    const juce::Component::SafePointer<juce::Component> safeSection (&section);

    const auto hintTasks = std::make_shared<SliderHintTasks> (section, edit, std::move (updateHint));
    const auto refreshHint = [safeSection, hintTasks] {
        if (safeSection != nullptr)
            hintTasks->refreshSoon();
    };
    const auto clearHint = [safeSection, hintTasks] {
        if (safeSection != nullptr)
            hintTasks->clearSoon();
    };

    slider.mouseDragCallback = refreshHint;
    slider.mouseEnterCallback = refreshHint;
    slider.mouseUpCallback = clearHint;
    slider.mouseExitCallback = clearHint;

    slider.onDragStart = [safeSection, refreshHint, &edit, &isDragging, knobs] {
        if (safeSection == nullptr)
            return;
        refreshHint();
        if (isDragging)
            return; // the drag under way keeps its start value and gesture

        isDragging = true;
        edit.beginParameterDrag (knobs.parameter->which);
    };

    // Only a drag this slider started is committed: a commit against a start tree left by an
    // earlier drag would record a step the user never made.
    slider.onDragEnd = [safeSection, refreshHint, &edit, &isDragging, knobs] {
        if (safeSection == nullptr)
            return;
        if (isDragging)
        {
            isDragging = false;
            edit.commitParameterDrag (knobs.parameter->which);
        }
        refreshHint();
    };

    slider.onValueChange = [safeSection, &slider, &edit, &isDragging, knobs] {
        if (safeSection == nullptr)
            return;
        const auto value = static_cast<float> (slider.getValue());
        if (isDragging)
            edit.previewParameter (knobs.parameter->which, value);
        else
            edit.changeParameter (knobs.parameter->which, false, true, value);
    };

    slider.mouseDownCallback = [safeSection, refreshHint, &slider, &edit, knobs, resetValue] (const juce::MouseEvent& event) {
        if (safeSection == nullptr)
            return;
        if (! event.mods.isRightButtonDown())
        {
            refreshHint();
            return;
        }
        if (showHostMenuOrReset (*safeSection, slider, &edit.hostParameter (knobs.parameter->which), resetValue))
            refreshHint();
    };

    return hintTasks;
}
