#pragma once

#include "editor/EditContext.h"
#include "widgets/WrenSlider.h"

#include <functional>
#include <memory>

// The slider protocol every mode section's sliders share. While the user drags, each value goes
// to the parameter at once as a preview inside one open host gesture; the drag end commits the
// whole drag as one undo step (none when it came back to its start) and closes the gesture. A
// value change outside a drag (a right-press reset) is one undoable edit of its own. Entering,
// pressing and dragging rewrite the hint line 5 ms later, releasing and leaving clear it, and the
// drag's end writes it again, so a release leaves the final value's hint on the line while the
// pointer stays. Only the newest of these acts, and a clear takes back only the slider's own
// hint, so a control the pointer moved on to keeps the hint it wrote meanwhile. A right
// press shows the host's menu for the parameter or, without one, returns the slider to its reset
// value. The section's poll moves the slider without notification, so none of this runs then;
// it rewrites the slider's hint when that is on the line (SectionSliderHint).
//
// To plug a slider in: fill a SectionSliderKnobs with what tells it apart (its row of the family)
// and call bindSectionSlider once the slider has its look; a ValueColumn does both for its row.
// The owner keeps the drag flag; everything else lives in the slider's callbacks, each of which
// holds a safe pointer to the section and does nothing once it has gone.
struct SectionSliderKnobs
{
    juce::String componentId;

    // The parameter the slider stands for: its range (in steps of 0.01), its default (where
    // double click, Alt+click and a right press without host menu return), its host menu and
    // the edit helpers of a drag.
    const HostParameterInfo* parameter = nullptr;

    // An absolute drag snaps to the default within this distance (0: no snap point), and any
    // drag to whole numbers within 0.05 when `snapToIntegers` is set.
    float snapToResetTolerance = 0.49f;
    bool snapToIntegers = true;
};

// The knobs of the speed and pitch sliders (semitones, snapping to 0 and to whole numbers), which
// the Simple, Chop and Stretch panels bind to the same parameters through the editor's helpers.
SectionSliderKnobs semitoneSliderKnobs (const juce::String& componentId, const HostParameterInfo& parameter);

// The stretch slider: 0.5 to 1.0 with nothing pulling it anywhere, returning to 1.0 (normal
// speed).
SectionSliderKnobs stretchSliderKnobs (const juce::String& componentId);

// How long after its mouse event a slider's hint write or clear runs.
inline constexpr int sectionSliderHintDelayMs = 5;

// The hint of a bound slider, as its section's poll sees it.
class SectionSliderHint
{
public:
    virtual ~SectionSliderHint() = default;

    // Writes the hint afresh at once when the line still shows the one this slider wrote: the
    // poll calls it after it moved a slider, so the hint under a resting pointer never tells a
    // value the slider left (an edit and its undo between two ticks, a host, a preset).
    virtual void rewriteIfShown() = 0;
};

// Sets the slider up (range in steps of 0.01, first value `firstValue` without notification,
// double-click and Alt+click return, snapping) and installs its callbacks. `isDragging` is the
// section's drag flag for this slider; `updateHint` writes its hint and runs only while the
// section exists.
std::shared_ptr<SectionSliderHint> bindSectionSlider (WrenSlider& slider,
                        juce::Component& section,
                        EditContext& edit,
                        bool& isDragging,
                        float firstValue,
                        const SectionSliderKnobs& knobs,
                        std::function<void()> updateHint);

// The right press: shows the host's menu for `parameter` at the pointer, or, when there is no
// host menu with any item in it, sets the slider to `resetValue` with notification. True when
// it reset.
bool showHostMenuOrReset (juce::Component& section, WrenSlider& slider, const juce::AudioProcessorParameter* parameter, double resetValue);
