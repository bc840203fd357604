#pragma once

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Driving and inspecting widgets without a window: the handlers are called with an event on the
// main mouse source, the widget as event component; pictures come from component snapshots.
namespace widgetTesting
{
// A plain rectangle drawable, the simplest face or icon.
inline std::unique_ptr<juce::DrawableRectangle> rectangleDrawable (float width, float height,
                                                                   juce::Colour fill = juce::Colours::transparentBlack)
{
    auto rectangle = std::make_unique<juce::DrawableRectangle>();
    rectangle->setRectangle (juce::Rectangle<float> (0.0f, 0.0f, width, height));
    rectangle->setFill (fill);
    rectangle->setStrokeThickness (0.0f);
    return rectangle;
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                            int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             dragged };
}

inline juce::MouseEvent atCentre (juce::Component& component, juce::ModifierKeys modifiers, int clicks = 1)
{
    return at (component, component.getLocalBounds().getCentre().toFloat(), modifiers, clicks);
}

inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

// The smallest rectangle holding every pixel for which `matches` holds; empty when none does.
template <typename Predicate>
juce::Rectangle<int> extentOf (const juce::Image& image, Predicate matches)
{
    juce::Rectangle<int> extent;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                extent = any ? extent.getUnion (pixel) : pixel;
                any = true;
            }
    return extent;
}

// Runs the message loop until `done` holds; the limit is a watchdog a busy machine never meets.
template <typename Condition>
bool pumpUntil (Condition done)
{
    return dispatchMessagesUntil (done);
}
} // namespace widgetTesting
