#pragma once

#include "dialogs/DialogsSection.h"
#include "infobar/LiveLagReadout.h"
#include "infobar/WaveformComponent.h"
#include "screens/BackgroundSection.h"
#include "screens/ScreenInterface.h"
#include "sections/ChopSection.h"
#include "sections/MainControlSection.h"
#include "sections/MainSection.h"
#include "sections/StretchSection.h"
#include "sections/TopSection.h"

class EditContext;

// The views that take turns with the playback mode: exactly one mode section shows, and the
// lag readout shows in every mode but Chop. Absent views are skipped.
struct ModeViews
{
    juce::Component* mainSection = nullptr;
    juce::Component* chopSection = nullptr;
    juce::Component* stretchSection = nullptr;
    juce::Component* liveLagReadout = nullptr;
};

void showViewsForMode (int playbackMode, const ModeViews&);

// Which history command a key press asks for. Only the exact modifier set counts, and a letter
// matches in either case.
enum class HistoryShortcut
{
    none,
    undo,
    redo
};

HistoryShortcut historyShortcutFor (const juce::KeyPress&);

// The main screen: the 742 x 417 area above the information bar, holding the background, the
// control sections in fixed bands and the dialog host. It shows the section of the current
// playback mode and handles the undo and redo keys.
class RealtimeScreen : public ScreenInterface,
                       private juce::Timer,
                       private juce::KeyListener
{
public:
    explicit RealtimeScreen (EditContext&);
    ~RealtimeScreen() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void initialiseScreen() override {}
    void initialiseScreenContents() override {}
    void activateScreen() override;

    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

private:
    void timerCallback() override;
    ModeViews modeViews() const;

    EditContext& edit;
    std::unique_ptr<WaveformComponent> waveformComponent;
    std::unique_ptr<MainSection> mainSection;
    std::unique_ptr<MainControlSection> mainControlSection;
    std::unique_ptr<ChopSection> chopSection;
    std::unique_ptr<StretchSection> stretchSection;
    std::unique_ptr<LiveLagReadout> liveLagReadout;
    int lastPlaybackMode = -1;
    std::unique_ptr<BackgroundSection> backgroundSection;
    std::unique_ptr<TopSection> topSection;
    std::unique_ptr<DialogsSection> dialogsSection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RealtimeScreen)
};
