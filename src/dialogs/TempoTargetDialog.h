#pragma once

#include "dialogs/DialogFrame.h"

// The look of the tempo dialog's mode box: a white box with a black outline and a small black
// arrow, a blue ring inside the outline while the box holds the keyboard focus, and a white list
// whose highlighted row is light grey, without tick marks.
class CustomComboBoxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomComboBoxLookAndFeel();
    ~CustomComboBoxLookAndFeel() override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    juce::Font comboFont { 14.0f, juce::Font::plain };
};

// The mode box of the tempo dialog. Up and Down step its choice and a click opens its list; Return
// is left to the dialog, which saves, so the box never holds the keyboard.
class TempoModeBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    bool keyPressed (const juce::KeyPress&) override;
};

// Asks for a tempo in BPM and how to reach it: by redoing the speed (tempo and pitch move
// together) or by changing the tempo only (the pitch takes up the difference). Tab goes between
// the input box and the mode box, which shows when it holds the focus; Return saves and Escape
// cancels from either.
class KDTempoTargetDialog : public ValueDialogFrame
{
public:
    enum TempoAdjustmentMode
    {
        redoSpeed = 1,
        keepPitch = 2
    };

    explicit KDTempoTargetDialog (juce::Component* owner);
    ~KDTempoTargetDialog() override;

    void createComponents() override;
    void installLooks() override;

    std::function<void (float targetBpm, const juce::String& modeToken)> onSave;
    float startValue = 120.0f;
    float value = 120.0f;

    juce::ComboBox* getModeDropdown() const noexcept { return modeDropdown.get(); }

    static constexpr float lowestTempo = 20.0f;
    static constexpr float highestTempo = 2000.0f;

protected:
    juce::String initialText() const override;
    void textChanged (const juce::String& typed) override;
    void save() override;
    void layoutChildren (int width, int height) override;
    juce::Button* escapeButton() const override { return getCancelButton(); }

private:
    CustomComboBoxLookAndFeel comboLookAndFeel;
    std::unique_ptr<TempoModeBox> modeDropdown;
};
