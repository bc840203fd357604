#pragma once

#include "widgets/ButtonSpinner.h"

#include <functional>
#include <memory>

// The small on/off button of the top bar: a rounded green rectangle whose shade tells off, on,
// hovered and disabled, with an icon or a short label in its upper part and a caption at the
// bottom. The owner decides the state and pushes it in; the button never toggles itself.
class WrenDrawableButton : public juce::Button
{
public:
    WrenDrawableButton (const juce::String& name,
                        juce::String caption,
                        const juce::Font& font,
                        std::function<void()> clickCallback,
                        juce::String labelText,
                        float iconTop,
                        const juce::Font& secondFont,
                        std::unique_ptr<juce::Drawable> icon);
    ~WrenDrawableButton() override;

    // Rebuilds the background shape and sizes the button to it.
    void updateBackground();

    void setOn (bool shouldBeOn)
    {
        if (shouldBeOn != isOn)
        {
            isOn = shouldBeOn;
            updateBackground();
        }
    }

    void setCaption (const juce::String& newCaption)
    {
        if (newCaption != caption)
        {
            caption = newCaption;
            repaint();
        }
    }

    void setDisabled (bool shouldBeDisabled);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::unique_ptr<juce::Drawable> background;
    WrenDrawableButtonSpinner spinner;
    juce::Font font;
    juce::String caption;
    juce::Colour captionColour { 0xFFFFFFFF };
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> greyIcon;
    std::function<void()> clickCallback;
    std::function<void()> mouseEnterCallback;
    std::function<void()> mouseExitCallback;
    juce::String labelText;
    juce::Colour labelColour { 0xFFFFFFFF };
    bool isBusy = false;
    bool isDisabled = false;
    bool handCursor = true;
    float padding = 0.0f;
    float iconTop = 0.0f;
    bool isOn = false;
    juce::Point<float> backgroundSize { 46.0f, 28.0f };

private:
    juce::Colour stateColour (bool highlighted) const;
    void drawIcon (juce::Graphics&) const;
    void drawText (juce::Graphics&, const juce::String& textToDraw, float height, juce::Colour enabledColour,
                   juce::Rectangle<int> area, juce::Justification) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrenDrawableButton)
};
