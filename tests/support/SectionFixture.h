#pragma once

#include "sections/SectionSlider.h"
#include "support/EditorFixture.h"

// One mode panel of type `Section`, made on demand at the main screen's 742 x 204 without a
// window, beside the editor the main screen already holds; the host hears the processor.
template <typename Section>
class SectionFixture : public EditorFixture
{
protected:
    SectionFixture()
    {
        openEditor();
        listenToHost();
    }

    Section& makeSection()
    {
        section = std::make_unique<Section> (*editor);
        section->setBounds (0, 0, 742, 204);
        section->setVisible (true);
        return *section;
    }

    // Sets a float parameter in its own units, as the host would.
    static void set (juce::AudioParameterFloat* parameter, float value) { parameter->setValueNotifyingHost (parameter->convertTo0to1 (value)); }

    // Runs the hint tasks the last mouse events posted, however late a busy machine runs timers.
    static void letHintTasksRun()
    {
        EXPECT_TRUE (dispatchUntilTimersHaveRun (sectionSliderHintDelayMs)) << "the message thread's timers never ran";
    }

    std::unique_ptr<Section> section;
};
