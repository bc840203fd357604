#include "widgets/WrenSlider.h"

#include <cmath>

namespace
{
bool isRightButton (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown();
}

void callIfSet (const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Values this close to a whole number take it.
constexpr double integerSnapDistance = 0.05;
} // namespace

WrenSlider::WrenSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    // A drag with Shift or Command (Ctrl off the Mac) held is a fine, velocity-mode drag.
    setVelocityModeParameters (1.0, 1, 0.0, true,
                               static_cast<juce::ModifierKeys::Flags> (juce::ModifierKeys::shiftModifier
                                                                       | juce::ModifierKeys::commandModifier));
}

WrenSlider::~WrenSlider() = default;

void WrenSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (isRightButton (e))
        return;

    callIfSet (mouseEnterCallback);
    juce::Slider::mouseEnter (e);
}

void WrenSlider::mouseExit (const juce::MouseEvent& e)
{
    if (isRightButton (e))
        return;

    callIfSet (mouseExitCallback);
    juce::Slider::mouseExit (e);
}

void WrenSlider::mouseDown (const juce::MouseEvent& e)
{
    if (mouseDownCallback)
        mouseDownCallback (e);

    if (isRightButton (e))
        return;

    isDragging = true;
    juce::Slider::mouseDown (e);
}

void WrenSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (isRightButton (e))
        return;

    callIfSet (mouseDragCallback);
    juce::Slider::mouseDrag (e);
}

void WrenSlider::mouseUp (const juce::MouseEvent& e)
{
    if (isRightButton (e))
        return;

    isDragging = false;
    callIfSet (mouseUpCallback);
    juce::Slider::mouseUp (e);
}

// Two quick right clicks count as a double click, whose return to the double-click value would
// move the slider; the right button must never do that.
void WrenSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isRightButton (e))
        juce::Slider::mouseDoubleClick (e);
}

juce::MouseCursor WrenSlider::getMouseCursor()
{
    return isDragging ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::PointingHandCursor;
}

double WrenSlider::snapValue (double attemptedValue, DragMode dragMode)
{
    if (dragMode == absoluteDrag)
        for (const auto point : snapPoints)
            if (snapTolerance >= std::abs (attemptedValue - point))
                return point;

    if (! snapToIntegers)
        return attemptedValue;

    const auto nearest = std::round (attemptedValue);
    return std::abs (attemptedValue - nearest) <= integerSnapDistance ? nearest : attemptedValue;
}
