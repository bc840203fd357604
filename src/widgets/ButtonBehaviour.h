#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the icon button and the toggle button share: both report to their owner through the
// same hooks and gate them by the same `isDisabled` / `isBusy` flags, so the rules live here once.
namespace buttonBehaviour
{
// A centred square of half the smaller side, where a busy button shows its spinner.
inline juce::Rectangle<int> spinnerBounds (int width, int height)
{
    const auto side = (float) juce::jmin (width, height) / 2.0f;
    return { (int) (((float) width - side) / 2.0f), (int) (((float) height - side) / 2.0f), (int) side, (int) side };
}

// The buttons answer the pointer only. One that took the keyboard focus on a click would click
// again on Return and keep the keys from the view that wants them (the main screen's undo and
// redo), so none takes it: a click leaves the focus with the nearest enclosing view that wants it.
inline void answerPointerOnly (juce::Button& button)
{
    button.setWantsKeyboardFocus (false);
}

// The pointing hand only where a click would do something.
template <typename ButtonType>
void applyCursorRule (ButtonType& button)
{
    const bool clickable = ! button.isDisabled && ! button.isBusy && button.handCursor;
    button.setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Enter and exit reach the owner in every state but busy.
template <typename ButtonType>
void notifyHover (ButtonType& button, const std::function<void()>& hook)
{
    if (! button.isBusy && hook)
        hook();
}

// A click runs the click hook, then the enter hook again while the pointer is still over the
// button, so that a hover text depending on state shows the state after the click. The hook
// may delete the button: it is called through a copy, and nothing of the button is touched
// afterwards unless it still exists.
template <typename ButtonType>
void runClickRule (ButtonType& button)
{
    const juce::WeakReference<juce::Component> alive (&button);

    if (! button.isDisabled && ! button.isBusy && button.clickCallback)
    {
        const auto hook = button.clickCallback;
        hook();
    }

    if (alive == nullptr)
        return;

    if (! button.isDisabled && ! button.isBusy && button.mouseEnterCallback && button.isMouseOver (true))
    {
        const auto hook = button.mouseEnterCallback;
        hook();
    }
}
} // namespace buttonBehaviour
