#include "screens/RealtimeScreen.h"

#include "editor/EditContext.h"

void showViewsForMode (int playbackMode, const ModeViews& views)
{
    const auto show = [] (juce::Component* view, bool visible) {
        if (view != nullptr)
            view->setVisible (visible);
    };
    const bool chop = playbackMode == PlaybackMode::chop;
    const bool stretch = playbackMode == PlaybackMode::stretch;
    show (views.mainSection, ! chop && ! stretch);
    show (views.chopSection, chop);
    show (views.stretchSection, stretch);
    show (views.liveLagReadout, ! chop);
}

HistoryShortcut historyShortcutFor (const juce::KeyPress& key)
{
    using juce::ModifierKeys;
    struct Shortcut
    {
        int modifiers;
        int letter;
        HistoryShortcut command;
    };
    // On Linux and Windows the command modifier is the control key, so the two rows of each
    // pair coincide there.
    static const Shortcut shortcuts[] = {
        { ModifierKeys::ctrlModifier, 'z', HistoryShortcut::undo },
        { ModifierKeys::commandModifier, 'z', HistoryShortcut::undo },
        { ModifierKeys::ctrlModifier, 'y', HistoryShortcut::redo },
        { ModifierKeys::commandModifier, 'y', HistoryShortcut::redo },
        { ModifierKeys::commandModifier | ModifierKeys::shiftModifier, 'z', HistoryShortcut::redo },
        { ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 'z', HistoryShortcut::redo },
    };

    const int code = key.getKeyCode();
    const auto sameLetter = [code] (int letter) {
        return code == letter || (code < 256 && juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (code)) == letter);
    };
    const auto modifiers = key.getModifiers().withoutMouseButtons();

    for (const auto& shortcut : shortcuts)
        if (modifiers == ModifierKeys (shortcut.modifiers) && sameLetter (shortcut.letter))
            return shortcut.command;
    return HistoryShortcut::none;
}

RealtimeScreen::RealtimeScreen (EditContext& editContext)
    : edit (editContext)
{
    setOpaque (true);
    initialiseScreen();
    initialiseScreenContents();
    setInterceptsMouseClicks (true, true);

    // Children from back to front; the control sections, readouts and the dialog host take
    // their places after the background as they are built.
    backgroundSection = std::make_unique<BackgroundSection>();
    addAndMakeVisible (*backgroundSection);

    topSection = std::make_unique<TopSection> (edit);
    addAndMakeVisible (*topSection);

    waveformComponent = std::make_unique<WaveformComponent> (edit.levelHistory());
    addAndMakeVisible (*waveformComponent);

    mainSection = std::make_unique<MainSection> (edit);
    addAndMakeVisible (*mainSection);
    // The chop and stretch panels wait hidden until the mode timer shows one of them.
    chopSection = std::make_unique<ChopSection> (edit);
    addAndMakeVisible (*chopSection);
    chopSection->setVisible (false);
    stretchSection = std::make_unique<StretchSection> (edit);
    addAndMakeVisible (*stretchSection);
    stretchSection->setVisible (false);

    liveLagReadout = std::make_unique<LiveLagReadout> (edit);
    liveLagReadout->setComponentID ("liveLagReadout");
    addAndMakeVisible (*liveLagReadout);

    mainControlSection = std::make_unique<MainControlSection> (edit);
    addAndMakeVisible (*mainControlSection);

    // Last, and never laid out: an invisible 1 x 1 host that only opens and closes dialogs.
    dialogsSection = std::make_unique<DialogsSection> (edit);
    addAndMakeVisible (*dialogsSection);

    setWantsKeyboardFocus (true);
    addKeyListener (this);
    resized();
    activateScreen();
    startTimerHz (60);
}

RealtimeScreen::~RealtimeScreen()
{
    stopTimer();
    removeKeyListener (this);
}

void RealtimeScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF000000));
}

void RealtimeScreen::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    backgroundSection->setBounds (getLocalBounds());
    topSection->setBounds (0, 0, width, 39);
    waveformComponent->setBounds (0, 76, width, 137);
    mainControlSection->setBounds (0, 43, width, 26);
    // The mode sections fill the area below the waveform.
    const auto modeSectionTop = waveformComponent->getBottom();
    mainSection->setBounds (0, modeSectionTop, width, height - modeSectionTop);
    chopSection->setBounds (mainSection->getBounds());
    stretchSection->setBounds (mainSection->getBounds());
    liveLagReadout->setBounds (width - 220, height - 15, 200, 14);
}

void RealtimeScreen::visibilityChanged()
{
    // Taking the focus as soon as the screen shows makes the undo keys work without a click.
    if (isShowing())
        grabKeyboardFocus();
}

void RealtimeScreen::activateScreen()
{
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

ModeViews RealtimeScreen::modeViews() const
{
    return { mainSection.get(), chopSection.get(), stretchSection.get(), liveLagReadout.get() };
}

void RealtimeScreen::timerCallback()
{
    const int mode = edit.state().playbackMode.load();
    if (mode == lastPlaybackMode)
        return;
    lastPlaybackMode = mode;
    showViewsForMode (mode, modeViews());
}

bool RealtimeScreen::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto shortcut = historyShortcutFor (key);
    if (shortcut == HistoryShortcut::none)
        return false;

    if (shortcut == HistoryShortcut::undo)
        edit.undo();
    else
        edit.redo();
    return true;
}
