#pragma once

#include "dialogs/DialogTextInput.h"
#include "widgets/DialogLooks.h"
#include "widgets/SvgButton.h"

#include <memory>

// A font on one of the typefaces embedded in the plug-in.
juce::Font embeddedFont (const char* data, int size, float height);

// A dialog button's face, 211 x 26: a plain fill, or a fill inside a 1 px black outline.
std::unique_ptr<juce::Drawable> makeDialogButtonFace (juce::Colour fill, bool outlined);

// What every dialog window shares: the black-on-white look, the editor's scale, a fixed width of
// 500, Return without modifiers clicking its confirming button, and Tab opening the input box
// that holds the keyboard focus for typing. Escape clicks the dialog's escape button where it
// names one and does nothing otherwise (the host switches the window's own Escape handling off).
// A dialog never closes itself: its host deletes it when the request that opened it is withdrawn.
class DialogFrame : public juce::AlertWindow
{
public:
    DialogFrame (const juce::String& title, const juce::String& message, juce::Component* owner);
    ~DialogFrame() override;

    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    float getDesktopScaleFactor() const override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Adds the dialog's children; the host calls them once, in this order, after setting the
    // handlers, the scale and the start value.
    virtual void createComponents() = 0;
    virtual void createButtons() = 0;

    // Installs the window's look (and the looks of special children) just before showing.
    virtual void installLooks();

    JuceDialogCustomLookAndFeel dialogLookAndFeel;
    float desktopScale = 1.0f;

    static constexpr int dialogWidth = 500;
    // Height of the dialogs' embedded fonts.
    static constexpr float fontHeight = 14.0f;
    // Space between the button row and the dialog's bottom edge.
    static constexpr int buttonBottomMargin = 15;

protected:
    // The button that Return clicks, or null.
    virtual juce::Button* confirmButton() const = 0;
    // The button that Escape without modifiers clicks, or null.
    virtual juce::Button* escapeButton() const { return nullptr; }
    // Places the children on the dialog of the given size; the width is already 500.
    virtual void layoutChildren (int width, int height) = 0;

    // A face button's natural size: its face through the face's transform plus its padding,
    // cut to whole pixels.
    static juce::Point<int> naturalSize (const SvgButton&);
    // Clicks `button` through the message queue if it is shown and enabled.
    static void clickIfAvailable (juce::Button* button);
    std::unique_ptr<SvgButton> makeFaceButton (const juce::String& label, const juce::Drawable& face,
                                               const juce::Drawable& hoverFace, const juce::Font& font,
                                               juce::Colour textColour, const juce::String& componentId,
                                               std::function<void()> onClick);

private:
    bool beingDeleted = false;
};

// Component IDs and texts of one value dialog.
struct ValueDialogTexts
{
    juce::String caption;
    juce::String inputId;
    juce::String cancelId;
    juce::String saveId;
};

// The frame of the dialogs that ask for one value: a captioned input box and a Cancel and a Save
// button side by side at the bottom. Subclasses say what the typed text means and what Save hands on.
class ValueDialogFrame : public DialogFrame
{
public:
    ValueDialogFrame (const juce::String& title, const juce::String& message, juce::Component* owner,
                      ValueDialogTexts dialogIds);
    ~ValueDialogFrame() override;

    void createComponents() override;
    void createButtons() override;

    std::function<void()> onCancel;

    SvgButton* getCancelButton() const noexcept { return cancelButton.get(); }
    SvgButton* getSaveButton() const noexcept { return saveButton.get(); }
    DialogTextInput* getInput() const noexcept { return input.get(); }

protected:
    juce::Button* confirmButton() const override { return saveButton.get(); }
    void layoutChildren (int width, int height) override;

    virtual juce::String initialText() const = 0;
    virtual void textChanged (const juce::String& typed) = 0;
    virtual void save() = 0;

private:
    const ValueDialogTexts ids;
    juce::Font lightFont;
    std::unique_ptr<juce::Drawable> saveFace, saveHoverFace, cancelFace, cancelHoverFace;
    std::unique_ptr<SvgButton> cancelButton;
    std::unique_ptr<SvgButton> saveButton;
    const juce::String cancelText { "Cancel" };
    const juce::String saveText { "Save" };
    std::unique_ptr<DialogTextInput> input;
    std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> spacer;
};

// A spacer of 5 x 5, the gap the dialogs leave above their first real child.
std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> makeDialogSpacer();
