#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's one slider: a horizontal slider without a text box that reports the mouse to its
// owner through hooks, never lets the right button move the value, shows a dragging hand while
// pressed, and snaps to snap points during an ordinary drag and to nearby whole numbers.
class WrenSlider : public juce::Slider
{
public:
    WrenSlider();
    ~WrenSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    double snapValue (double attemptedValue, DragMode) override;

    std::function<void()> mouseEnterCallback;
    std::function<void()> mouseExitCallback;
    // Called for every press, the right button's included; the only hook the right button reaches.
    std::function<void (const juce::MouseEvent&)> mouseDownCallback;
    std::function<void()> mouseUpCallback;
    std::function<void()> mouseDragCallback;

    bool isDragging = false;
    // Tried in stored order during an absolute drag; the first within `snapTolerance` wins.
    juce::Array<double> snapPoints;
    double snapTolerance = 0.0;
    bool snapToIntegers = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrenSlider)
};
