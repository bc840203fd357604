#pragma once

#include "widgets/ButtonSpinner.h"

#include <functional>
#include <memory>

// The program's general button: a vector drawable that is its whole face, an optional label
// over it, an optional face for hover, and hooks for click, right click, enter and exit.
// A right click never presses the button, a disabled or busy button takes no clicks, and a busy
// button shows a spinner in place of its label and hover behaviour.
class SvgButton : public juce::Button
{
public:
    SvgButton (const juce::String& name,
               const juce::String& labelText,
               const juce::Drawable& icon,
               const juce::Font& font,
               const juce::Colour& textColour,
               float fontHeight,
               float x,
               float y,
               float padding,
               bool disabled,
               std::function<void()> clickCallback);
    ~SvgButton() override;

    void setHoverDrawable (const juce::Drawable& drawable)
    {
        hoverDrawable = drawable.createCopy();
        repaint();
    }

    void setLabelText (const juce::String& newText)
    {
        labelText = newText;
        repaint();
    }

    void setBusy (bool shouldBeBusy);
    void setDisabled (bool shouldBeDisabled);

    // A modal menu that this button's click opened has closed. The framework sends the button
    // its leaving as the menu opens, but the click then runs the enter hook again, and while the
    // menu is modal no leaving reaches the button; so when the pointer is no longer over it,
    // this runs the exit hook as leaving would have.
    void menuClosed();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> hoverDrawable;
    SvgButtonSpinner spinner;
    juce::Font font;
    juce::String labelText;
    std::function<void()> clickCallback;
    std::function<void (const juce::MouseEvent&)> rightClickCallback;
    std::function<void()> mouseEnterCallback;
    std::function<void()> mouseExitCallback;
    juce::Colour textColour;
    bool isBusy = false;
    bool isDisabled = false;
    bool handCursor = true;
    bool highQuality = true;
    float padding = 0.0f;

private:
    void drawFaceOversampled (juce::Graphics&, const juce::Drawable& face) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
