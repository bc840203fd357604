/*
 * Gives the dialogs their common window behaviour: keys, scale, width, button faces and a layout
 * pass that overrides the alert window's own. The base class turns Return, Escape and Tab into
 * button clicks or an opened input box, and sends each size change to the subclass's
 * layoutChildren once the width is right. ValueDialogFrame builds on it with an input box and two
 * buttons, passing typed text to textChanged and a Save click to save. Children are created after
 * construction, so the layout code has to accept missing ones.
 */
#include "dialogs/DialogFrame.h"

#include "widgets/ButtonFace.h"

#include <BinaryData.h>

namespace
{
constexpr float faceWidth = 211.0f;
constexpr int buttonGap = 10;
constexpr int inputX = 35;
constexpr int inputBottomOffset = 115;
} // namespace

std::unique_ptr<juce::Drawable> makeDialogButtonFace (juce::Colour fill, bool outlined)
{
    // Without an outline both the line colour is transparent and its width is zero, so only the
    // fill shows.
    return makeButtonFace (fill, outlined ? juce::Colour (0xFF000000) : juce::Colours::transparentBlack, nullptr,
                           faceWidth, outlined ? 1.0f : 0.0f, 0.0f, 0.0f);
}

juce::Point<int> DialogFrame::naturalSize (const SvgButton& button)
{
    // The drawable's bounds are in its own coordinates, so its transform has to be applied to get
    // the size on screen. The casts drop fractions: 211.9 becomes 211.
    const auto bounds = button.icon->getDrawableBounds().transformedBy (button.icon->getTransform());
    return { (int) (bounds.getWidth() + button.padding), (int) (bounds.getHeight() + button.padding) };
}

juce::Font embeddedFont (const char* data, int size, float height)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size)).withHeight (height);
}

std::unique_ptr<JuceDialogCustomLookAndFeelWhiteSpacerComponent> makeDialogSpacer()
{
    auto spacer = std::make_unique<JuceDialogCustomLookAndFeelWhiteSpacerComponent>();
    // The alert window works out its layout from its children's sizes, so the spacer needs one
    // before it is added.
    spacer->setSize (5, 5);
    return spacer;
}

DialogFrame::DialogFrame (const juce::String& title, const juce::String& message, juce::Component* owner)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, owner)
{
}

DialogFrame::~DialogFrame()
{
    // The look outlives every child but must be detached before it goes. By now the subclasses'
    // children are gone while the window still lists them, so the relayout that a look change
    // normally runs is skipped.
    beingDeleted = true;
    setLookAndFeel (nullptr);
}

void DialogFrame::lookAndFeelChanged()
{
    if (! beingDeleted)
        juce::AlertWindow::lookAndFeelChanged();
}

void DialogFrame::installLooks()
{
    // The look is a member, so the window can refer to it until the destructor detaches it.
    setLookAndFeel (&dialogLookAndFeel);
}

void DialogFrame::visibilityChanged()
{
    // The alert window places the children itself whenever one is added, so the dialog's own
    // layout is applied again on showing.
    if (isVisible())
        resized();
}

float DialogFrame::getDesktopScaleFactor() const
{
    // The two scales multiply: a global scale of 1.5 and a dialog scale of 2 give 3.
    return juce::Desktop::getInstance().getGlobalScaleFactor() * desktopScale;
}

bool DialogFrame::keyPressed (const juce::KeyPress& key)
{
    using juce::ModifierKeys;
    const int anyModifier = ModifierKeys::shiftModifier | ModifierKeys::ctrlModifier | ModifierKeys::altModifier
                          | ModifierKeys::commandModifier;
    // testFlags is true if at least one of the modifiers is down, so Shift+Return, for example,
    // goes on to the alert window.
    if (key.getKeyCode() == juce::KeyPress::returnKey && ! key.getModifiers().testFlags (anyModifier))
    {
        clickIfAvailable (confirmButton());
        // The key counts as used even when the button is hidden or disabled, which keeps the alert
        // window from acting on Return itself.
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().testFlags (anyModifier) && escapeButton() != nullptr)
    {
        clickIfAvailable (escapeButton());
        return true;
    }

    // The dialog gives its first input box the keyboard focus as it opens, which leaves the box
    // closed: the framework opens a box only when a Tab brings the focus to it, and moves a Tab
    // on past the box that holds it already. So a Tab (either way) while the focus rests on a
    // closed box opens that box for typing.
    const int tabModifiers = anyModifier & ~ModifierKeys::shiftModifier;
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().testFlags (tabModifiers))
    {
        // While a box is open the focus is on its text editor, not on the box, so the cast yields
        // null and the Tab takes the normal route. isParentOf leaves out boxes in other windows.
        if (auto* input = dynamic_cast<DialogTextInput*> (getCurrentlyFocusedComponent()); input != nullptr && isParentOf (input))
        {
            input->showEditor();
            return true;
        }
    }
    return juce::AlertWindow::keyPressed (key);
}

void DialogFrame::resized()
{
    // The window's own layout proposes a width from the message; the dialogs are always 500 wide.
    if (getWidth() != dialogWidth)
    {
        setSize (dialogWidth, getHeight()); // comes back here with the new width
        return;
    }
    layoutChildren (getWidth(), getHeight());
}

void DialogFrame::clickIfAvailable (juce::Button* button)
{
    // Null is accepted because the buttons do not exist until createButtons has run.
    if (button != nullptr && button->isVisible() && button->isEnabled())
        button->triggerClick();
}

std::unique_ptr<SvgButton> DialogFrame::makeFaceButton (const juce::String& label, const juce::Drawable& face,
                                                        const juce::Drawable& hoverFace, const juce::Font& font,
                                                        juce::Colour textColour, const juce::String& componentId,
                                                        std::function<void()> onClick)
{
    // The owners declare their face drawables before their buttons, so the buttons are destroyed
    // first. Keep that order when adding members, since the button is given references to the
    // faces.
    auto button = std::make_unique<SvgButton> (juce::String(), label, face, font, textColour, fontHeight,
                                               0.0f, 0.0f, 0.0f, false, std::move (onClick));
    button->setComponentID (componentId);
    button->setHoverDrawable (hoverFace);
    button->highQuality = false;
    return button;
}

ValueDialogFrame::ValueDialogFrame (const juce::String& title, const juce::String& message,
                                    juce::Component* owner, ValueDialogTexts idsToUse)
    : DialogFrame (title, message, owner),
      ids (std::move (idsToUse)),
      lightFont (embeddedFont (BinaryData::SofiaSansLight_ttf, BinaryData::SofiaSansLight_ttfSize, fontHeight)),
      saveFace (makeDialogButtonFace (juce::Colour (0xFF000000), false)),
      saveHoverFace (makeDialogButtonFace (juce::Colour (0xFF2A2A2A), false)),
      cancelFace (makeDialogButtonFace (juce::Colour (0xFFFFFFFF), true)),
      cancelHoverFace (makeDialogButtonFace (juce::Colour (0xFFD4D4D4), true))
{
}

ValueDialogFrame::~ValueDialogFrame() = default;

// The box is built here and not in the constructor because initialText and textChanged are pure
// virtual and would not reach the subclass during construction.
void ValueDialogFrame::createComponents()
{
    spacer = makeDialogSpacer();
    addCustomComponent (spacer.get());

    juce::Component::SafePointer<ValueDialogFrame> self { this };
    // The input reports its initial text from its own constructor, so textChanged runs once before
    // the member input is set; getInput still returns null during that call.
    input = std::make_unique<DialogTextInput> (initialText(),
                                               [self] (const juce::String& typed) {
                                                   if (self != nullptr)
                                                       self->textChanged (typed);
                                               },
                                               ids.caption, 430.0f, 30.0f, 0.0f, 0.0f);
    input->setComponentID (ids.inputId);
    input->onReturnKey = [self] {
        // Return in an open box goes to the text editor and not to the window's keyPressed, so it
        // needs this second route to Save. A disabled Save button ignores it as well.
        if (self != nullptr)
            clickIfAvailable (self->saveButton.get());
    };
    addCustomComponent (input.get());
}

void ValueDialogFrame::createButtons()
{
    juce::Component::SafePointer<ValueDialogFrame> self { this };
    cancelButton = makeFaceButton (cancelText, *cancelFace, *cancelHoverFace, lightFont, juce::Colour (0xFF000000),
                                   ids.cancelId, [self] {
                                       if (self != nullptr && self->onCancel)
                                           self->onCancel();
                                   });
    saveButton = makeFaceButton (saveText, *saveFace, *saveHoverFace, lightFont, juce::Colour (0xFFFFFFFF),
                                 ids.saveId, [self] {
                                     if (self != nullptr)
                                         self->save();
                                 });
    // Both buttons exist before either is added, so a layout triggered by the first one already
    // places the pair.
    addCustomComponent (cancelButton.get());
    addCustomComponent (saveButton.get());
}

void ValueDialogFrame::layoutChildren (int width, int height)
{
    // Adding the spacer or the input can trigger a layout before the buttons are made.
    if (cancelButton != nullptr && saveButton != nullptr)
    {
        const auto cancelSize = naturalSize (*cancelButton);
        const auto saveSize = naturalSize (*saveButton);
        // The pair is centred as one block. Two buttons 211 wide with the gap of 10 take 432 of
        // the 500, so Cancel starts at 34 and Save at 34 + 211 + 10 = 255.
        const int x0 = (int) (((float) width - (float) (cancelSize.x + saveSize.x + buttonGap)) * 0.5f);
        const int y = (int) ((float) height - (float) cancelSize.y - (float) buttonBottomMargin);
        cancelButton->setBounds (x0, y, cancelSize.x, cancelSize.y);
        saveButton->setBounds (x0 + cancelSize.x + buttonGap, y, saveSize.x, saveSize.y);
    }
    // The input keeps the size it was built with and only moves. At 430 wide from x = 35 it ends
    // at 465, leaving 35 on the right too.
    if (input != nullptr)
        input->setTopLeftPosition (inputX, height - inputBottomOffset);
}
