#pragma once

#include "widgets/SvgButton.h"
#include "widgets/WrenDrawableButton.h"

class EditContext;

// The 39-pixel bar across the top of the main screen: the title art, the row of one-click
// effects (33 1/3, halftime, reverb, spin-down, forward) left of centre, and on the right the
// Working Key, Resulting Key and Resulting Tempo readouts with their key and tempo tools. It
// polls the processor at 60 Hz, repaints only what changed and keeps the row's states.
class TopSection : public juce::Component,
                   private juce::Timer
{
public:
    explicit TopSection (EditContext&);
    ~TopSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // One poll of the processor; the section's own 60 Hz timer calls it.
    void timerCallback() override;

    // The width and height a key readout of `keyText` (with its "maj/min" suffix) occupies.
    juce::Point<float> measureKeyText (const juce::String& keyText) const;
    // The glyph box of the tempo readout showing `tempoText`.
    juce::Rectangle<int> measureTempoText (const juce::String& tempoText) const;

private:
    // Box edges along the bar, from the current width.
    struct Layout
    {
        float workingKeyX, resultingKeyX, resultingTempoX, tempoIconsX, middleRowLeft;
    };
    Layout layout() const;

    void createWorkingKeyButtons();
    void createRefreshTempoIconButton();
    void createTargetTempoIconButton();
    void createTopMiddleButtons();
    void createFixingButtons();

    std::unique_ptr<SvgButton> makeIconButton (const juce::String& name, const juce::String& id, const juce::Drawable& icon,
                                               std::function<void (TopSection&)> click,
                                               std::function<juce::String (TopSection&)> hint);
    std::unique_ptr<WrenDrawableButton> makeToggleButton (const juce::String& name, const juce::String& id, const juce::String& caption,
                                                          const juce::String& label, float iconTop, const juce::Font& secondFont,
                                                          std::unique_ptr<juce::Drawable> icon,
                                                          std::function<void (TopSection&)> click,
                                                          std::function<juce::String (TopSection&)> hint);
    template <typename ButtonType>
    void installHintHooks (ButtonType&, std::function<juce::String (TopSection&)> hint);
    std::function<void()> forSection (std::function<void (TopSection&)> action);

    // Hooks of the middle row.
    void toggleReverb();
    void toggleHalftime();
    void toggleSpindown();
    void toggleRpm33();
    void requestForward();
    // Hooks of the key and tempo tools.
    void stepWorkingKey (int step);
    void fixKey();
    void fixTempo();
    void requestTargetTempo();
    void refreshTempoFromHost();
    juce::String keyFixerHint() const;
    juce::String tempoFixerHint() const;

    void showMiddleRowState();
    void updateForwardButton (int mode, bool idle, bool spinning);
    void storeReadoutTexts (const juce::String& workingKey, const juce::String& resultingKey, const juce::String& resultingTempo);
    juce::Rectangle<int> readoutArea (float measuredWidth, float boxX, float boxWidth) const;
    void drawKeyReadout (juce::Graphics&, const juce::String& keyText, float boxX, float boxWidth) const;
    void drawCaption (juce::Graphics&, const juce::String& caption, float boxX, float boxWidth) const;

    EditContext& edit;
    juce::Font regularFont;
    juce::Font lightFont;

    std::unique_ptr<juce::Drawable> titleDivider, productLineArt, productNameArt, productNameShadowArt;
    std::unique_ptr<juce::Drawable> arrowLeftIcon, arrowRightIcon, arrowLeftHoverIcon, arrowRightHoverIcon;
    std::unique_ptr<juce::Drawable> refreshIcon, refreshHoverIcon, targetIcon, targetHoverIcon;
    std::unique_ptr<juce::Drawable> reverbIcon, forwardIcon, spindownIcon;
    juce::DrawableRectangle keyFixerShape, tempoFixerShape;

    float workingKeyWidth = 80.0f;
    float resultingKeyWidth = 56.0f;
    float resultingTempoWidth = 70.0f;
    float tempoIconsWidth = 15.0f;

    std::unique_ptr<SvgButton> workingKeyDownButton, workingKeyUpButton;
    std::unique_ptr<SvgButton> refreshTempoButton, targetTempoButton;
    std::unique_ptr<WrenDrawableButton> reverbButton, halftimeButton, spindownButton, rpm33Button, forwardButton;
    std::unique_ptr<SvgButton> keyFixerHotspot, tempoFixerHotspot;

    bool lastSpinningDown = false;
    bool lastForwardSpinningDown = false;
    bool lastHostTempoDiffers = false;
    bool lastForwardIdle = false;
    float lastOriginalTempo = 0.0f;
    bool lastUseReverb = false;
    int lastReverbType = 1;
    int lastForwardMode = -1;
    bool lastPresetDirty = false;
    juce::String lastPresetName { "Unknown Preset" };

    juce::String workingKeyText, resultingKeyText, resultingTempoText;
    juce::Rectangle<int> workingKeyTextArea, resultingKeyTextArea, resultingTempoTextArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopSection)
};
