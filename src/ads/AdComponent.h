#pragma once

#include "ads/AdManager.h"
#include "widgets/SvgButton.h"

#include <array>

// The ad's line of text in three parts: before the highlighted words, the highlighted words
// (their first occurrence), and after them. Without a highlight that occurs in the text, the
// whole text is the first part.
std::array<juce::String, 3> splitAdCopy (const juce::String& copy, const juce::String& highlighted);

// The boxes of the three parts on one line: each as wide as its text rounded up to whole
// pixels (the middle part in the bold font), touching, the line centred on centreX.
std::array<juce::Rectangle<int>, 3> layoutAdCopy (const std::array<juce::String, 3>& parts,
                                                  const juce::Font& regular,
                                                  const juce::Font& bold,
                                                  float centreX,
                                                  float top);

// The banner that shows one advertisement over the whole editor: a 522 x 443 card centred in
// its bounds, with a close button, or a close and a link button when the ad has a link. It
// draws nothing and offers no button until its ad has arrived, and it never changes its own
// bounds or visibility: the root view shows and hides it through the two callbacks.
class AdComponent : public juce::Component
{
public:
    explicit AdComponent (AdServiceEndpoints endpoints = AdServiceEndpoints::production());
    ~AdComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Places and shows the buttons for the current ad.
    void layoutButtons();

    bool isAdLoaded() const noexcept { return adLoaded; }

    std::unique_ptr<AdManager> adManager;

    // Called when the ad has arrived and its buttons are laid out, and after the user closed it.
    std::function<void()> onAdReady;
    std::function<void()> onAdClosed;

    static constexpr int cardWidth = 522;
    static constexpr int cardHeight = 443;

private:
    void createButtons();
    void handleAdReady();
    void closeAd();
    void openLink();

    juce::Point<float> cardOrigin() const;

    std::unique_ptr<juce::Drawable> closeFace, closeHoverFace;
    std::unique_ptr<juce::Drawable> adIcon, logo;
    juce::Image backgroundImage;
    std::unique_ptr<juce::Drawable> smallCloseFace, smallCloseHoverFace, linkFace, linkHoverFace;
    std::unique_ptr<SvgButton> closeButton, smallCloseButton, linkButton;

    bool adLoaded = false;
    juce::Font boldFont, regularFont, lightFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdComponent)
};
