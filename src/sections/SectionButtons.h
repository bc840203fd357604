#pragma once

#include "editor/EditContext.h"
#include "sections/SectionArt.h"
#include "widgets/SvgButton.h"

#include <functional>

// The arrow and value buttons of the mode sections, built from table rows so that every
// section's buttons behave alike. Arrows step a value one step down or up through an edit
// helper (which clamps and records one undo step); an invisible value button over each readout
// asks for the value's dialog on a click and offers "Edit Value" and "Reset Value" on a right
// click. Every hook holds a safe pointer to its section and does nothing once it has gone.
//
// To plug a section in: load a SectionArrowArt and the section's value font once, describe each
// arrow by an ArrowRow and each value button by a ValueButtonRow, and create them with
// createArrowPair and createValueButton in the section's constructor.

// Step rules, in float alone so that any value the host may put into a parameter (a NaN
// included) gives a defined result. A value within 0.001 of a multiple of `step` counts as
// that multiple: -2.9995 steps down to -4 and up to -2.
float stepDownToMultiple (float value, float step = 1.0f) noexcept;
float stepUpToMultiple (float value, float step = 1.0f) noexcept;

struct ArrowRow
{
    enum class Forward
    {
        always,
        never,
        unlessChopMode
    };

    juce::String componentId;
    juce::String componentName;
    bool pointsDown = true;

    // The parameter the arrow steps through its change helper. The step starts from the
    // parameter's value, or from the section's child slider with `sliderId` when one is named.
    const HostParameterInfo* parameter = nullptr;
    juce::String sliderId;

    std::function<float (float)> nextValue;
    Forward forward = Forward::never;
    bool lockedWhileSpinningDown = true;

    // Read each time the pointer enters; runs only while the section exists.
    std::function<juce::String()> hint;
};

struct ValueButtonRow
{
    juce::String componentId;
    juce::String componentName;
    DialogRequest dialog = DialogRequest::manualSpeed;
    juce::String hint;
    // "Reset Value" returns the section's child slider with this ID to its reset value,
    // notifying its owner.
    juce::String resetSliderId;
};

// The whole-semitone pitch arrows of the Simple and Stretch panels: no jump to live, and at
// rest during a spin-down.
std::pair<ArrowRow, ArrowRow> pitchArrowRows (const juce::String& downId, const juce::String& upId);

// Builds both arrows of a pair, gives them their hover faces and adds them to the section,
// down arrow first.
std::pair<std::unique_ptr<SvgButton>, std::unique_ptr<SvgButton>> createArrowPair (juce::Component& section,
                                                                                 EditContext& edit,
                                                                                 const SectionArrowArt& art,
                                                                                 const juce::Font& valueFont,
                                                                                 const ArrowRow& down,
                                                                                 const ArrowRow& up);

// Builds one value button over a transparent `face`; the section adds it.
std::unique_ptr<SvgButton> createValueButton (juce::Component& section,
                                              EditContext& edit,
                                              const juce::Drawable& face,
                                              const juce::Font& valueFont,
                                              const ValueButtonRow& row);

// A fully transparent rectangle that gives a value button its size.
std::unique_ptr<juce::DrawableRectangle> makeValueButtonFace (float width, float height);

// The hint of a speed or stretch arrow at the end of its range: there the sibling edition is
// the way to go faster.
juce::String siblingEditionHint();
