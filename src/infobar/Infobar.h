#pragma once

#include "infobar/SettingsMenu.h"
#include "widgets/SvgButton.h"

class EditContext;

// The strip along the foot of the editor. In the middle one line: the hint a view has written,
// else a summary of the playback while the host plays, else a link text that opens the product's
// web page. On the left the version label, whose hover tells one joke after another; on the
// right the settings button, which opens the settings menu, copies the diagnostics report
// (Shift) or saves a screenshot (Alt), and shows the build date while Shift is held over it.
// A 60 Hz timer, running also while the bar is hidden, keeps the line current.
class Infobar : public juce::Component,
                private juce::Timer
{
public:
    explicit Infobar (EditContext&);
    ~Infobar() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getDisplayedText() const noexcept { return displayedText; }
    bool isLinkHovered() const noexcept { return linkHovered; }

    // The centre text's bounds: the text's width plus 20, at most the bar's, centred.
    juce::Rectangle<int> getTextBounds (const juce::String& text) const;

    SvgButton& getSettingsButton() const noexcept { return *settingsButton; }
    SvgButton& getVersionButton() const noexcept { return *versionButton; }
    SettingsMenu& getSettingsMenu() const noexcept { return *settingsMenu; }

    // What a click on the settings button does, by the modifier keys of the event being handled.
    void settingsButtonClicked();

    static constexpr int numJokes = 12;
    static const char* const versionLabelJokes[numJokes];

private:
    void timerCallback() override;

    void createButtons();
    void updateSettingsButtonHint();
    void updatePlaybackSummary();
    juce::String getDisplayText() const;
    bool isShowingLinkText() const;
    void setLinkHovered (bool hovered);
    void takeScreenshot();
    void showSettingsMenu();
    static juce::String getVersionText();
    void rebuildVersionDrawable (const juce::String& text);

    EditContext& edit;
    bool settingsButtonShiftDown = false;
    juce::String copiedHintText;
    juce::String playbackSummary;
    juce::String displayedText;
    juce::String versionText;
    bool linkHovered = false;
    std::unique_ptr<juce::Drawable> settingsLogo;
    std::unique_ptr<juce::Drawable> settingsLogoHover;
    std::unique_ptr<juce::Drawable> versionDrawable;
    std::unique_ptr<SvgButton> settingsButton;
    std::unique_ptr<SvgButton> versionButton;
    juce::Font centreFont;
    juce::Font versionFont;
    std::unique_ptr<SettingsMenu> settingsMenu;
    int jokeIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Infobar)
};

// The multicolour shine of the splash view, from `start` to `end`: blue, pale violet, gold,
// orange and pink stops between two transparent ends, their opacity scaled by `alpha`.
juce::ColourGradient makeShineGradient (juce::Point<float> start, juce::Point<float> end, float alpha);
