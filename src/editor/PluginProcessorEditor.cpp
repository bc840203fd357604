/*
 * Builds and tears down the editor window, settles the scale it is shown at, and works out the
 * tempo and key texts of the views. A saved scale is applied at construction and checked once more
 * when the window is really on screen, because the display may differ from the one assumed at
 * first. The readouts combine the processor's state and parameters with the engine's live
 * spin-down rate. A timer publishes the tempo pair, while the key texts are computed whenever they
 * are asked for.
 */
#include "editor/PluginProcessorEditor.h"

#include "editor/EditorSize.h"
#include "editor/KeyNames.h"
#include "engine/RealtimeManager.h"
#include "infobar/DiagnosticsReport.h"
#include "screens/PluginInterface.h"

#include <cmath>

PluginProcessorEditor::PluginProcessorEditor (PluginProcessor& processorToEdit, AdServiceEndpoints adService)
    : juce::AudioProcessorEditor (processorToEdit),
      pluginProcessor (processorToEdit),
      requests (processorToEdit.windowRequests())
{
    scalingManager.loadSavedScale();

    pluginInterface = std::make_unique<PluginInterface> (*this, std::move (adService));
    addAndMakeVisible (*pluginInterface);

    presetManager = std::make_unique<PresetManager>();
    presetManager->refreshFactoryPresets (makeFactoryPresets());

    // Needs both the loaded scale and the view tree: setting the size leads to resized(), which
    // hands the bounds to the root view.
    applySavedScale();
    repaint();
    resized();

    startTimerHz (60);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    // Stopped first, so no tick can publish readouts while the editor is being taken apart.
    stopTimer();

    // A drag cut short by closing the window must not leave the host inside a gesture. Only
    // continuous parameters are dragged; a toggle's gesture belongs to its button, which ends
    // it itself.
    for (const auto& info : hostParameterTable)
        if (! info.isToggle())
            pluginProcessor.hostParameters().closeGestureIfOpen (info.which);

    // The views may still reach the undo history while they go, so they go first.
    pluginInterface.reset();
}

void PluginProcessorEditor::resized()
{
    if (pluginInterface != nullptr)
        pluginInterface->setBounds (getLocalBounds());
}

//==============================================================================
// Scale

bool PluginProcessorEditor::canFitScale (float scale) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    const auto onScreen = getScreenBounds();
    // An editor that is not placed yet, or has an empty area, has no display of its own, so the
    // primary one stands in for it.
    if ((isOnDesktop() || getParentComponent() != nullptr) && onScreen.getWidth() > 0 && onScreen.getHeight() > 0)
        display = displays.getDisplayForRect (onScreen);
    else
        display = displays.getPrimaryDisplay();

    // At scale 1.5 the user area must be at least 1193 by 749: 742 x 1.5 + 80 and 446 x 1.5 + 80.
    return display == nullptr || EditorSize::fitsUserArea (scale, display->userArea);
}

void PluginProcessorEditor::parentHierarchyChanged()
{
    // Where the window finally appears is known only once the host has placed it, so the
    // scale is checked again against that display a little later.
    if (scaleRecheckDone || (getParentComponent() == nullptr && ! isOnDesktop()))
        return;

    juce::Timer::callAfterDelay (300, [editor = juce::Component::SafePointer<PluginProcessorEditor> (this)] {
        if (editor != nullptr)
            editor->recheckScaleOnScreen();
    });
}

void PluginProcessorEditor::recheckScaleOnScreen()
{
    const auto onScreen = getScreenBounds();
    if (! isShowing() || onScreen.getWidth() <= 0 || onScreen.getHeight() <= 0)
        return;

    // Set only after the window has proved visible. The early return above leaves it false, so a
    // later change of the hierarchy can schedule another try.
    scaleRecheckDone = true;

    const float scale = fittingSavedScale();
    if (! juce::approximatelyEqual (scale, scalingManager.appliedScale))
        applyScale (scale);
}

float PluginProcessorEditor::fittingSavedScale() const
{
    const float saved = scalingManager.scale;
    // It is the saved scale or 1.0, with nothing in between: a saved 2.0 that doesn't fit gives
    // 1.0, and so does a saved 0.8. The saved value itself stays as it is.
    return saved > 1.0f && canFitScale (saved) ? saved : 1.0f;
}

void PluginProcessorEditor::applySavedScale()
{
    applyScale (fittingSavedScale());
}

void PluginProcessorEditor::chooseScale (float scale)
{
    // Stored before it is applied, because fittingSavedScale() reads the stored value.
    scalingManager.setScale (scale);
    applySavedScale();
}

void PluginProcessorEditor::applyScale (float scale)
{
    // Recorded before setSize(), which can call resized() before it returns, so code run from
    // there already sees the new scale.
    scalingManager.appliedScale = scale;
    const auto size = EditorSize::scaledSize (scale);
    setSize (size.x, size.y);
}

//==============================================================================
// Readouts

float PluginProcessorEditor::liveSpindownRate() const
{
    const auto& engine = pluginProcessor.engine();
    // The two engines keep their rates in different places, so the active kind decides which is
    // read. Relaxed loads are enough for single values that are only displayed.
    if (engine.readouts().activeSpindownEngine.load (std::memory_order_relaxed) != SpindownEngineKind::varispeed)
        return engine.getStftSpindown().rate.load (std::memory_order_relaxed);
    return engine.getVarispeedSpindown().rateCopy.load (std::memory_order_relaxed);
}

float PluginProcessorEditor::liveSpindownSemitones() const
{
    const auto& engine = pluginProcessor.engine().readouts();
    if (! isSpinningDown() || engine.isNotBuilt.load (std::memory_order_relaxed))
        return 0.0f;

    constexpr float lowest = -48.0f;
    const float rate = liveSpindownRate();
    if (engine.activeSpindownEngine.load (std::memory_order_relaxed) != SpindownEngineKind::varispeed)
    {
        // The STFT engine stretches time by up to its standstill ratio as its rate falls to 0.
        const float timeRatio = 1.0f + (1.0f - rate) * (StftSpindown::standstillRatio - 1.0f);
        // A rate of 1 gives a time ratio of 1 and so 0 semitones; a rate of 0 gives the full
        // standstill ratio, the deepest drop.
        return 12.0f * std::log2 (1.0f / timeRatio);
    }
    // Half speed gives -12 and a rate of 0.0625 gives -48, where the floor begins. Zero and below
    // are caught first, as their logarithm is not finite.
    return rate <= 0.0f ? lowest : std::max (12.0f * std::log2 (rate), lowest);
}

TempoReadouts PluginProcessorEditor::tempoReadouts() const
{
    auto& p = pluginProcessor;
    // Stretch is a plain factor, while speed is in semitones: +12 doubles a tempo of 120 to 240,
    // and -12 halves it to 60.
    const float factor = p.state().playbackMode.load() == PlaybackMode::stretch ? parameterValue (HostParameter::stretch)
                                                                        : std::exp2 (parameterValue (HostParameter::speed) / 12.0f);
    TempoReadouts readouts;
    readouts.effective = p.state().originalTempo.load() * factor;
    readouts.resulting = readouts.effective;
    // Only the resulting tempo follows the spin-down: an effective 120 at rate 0.5 results in 60,
    // while the effective one stays at 120.
    if (isSpinningDown() && ! p.engine().readouts().isNotBuilt.load (std::memory_order_relaxed))
        readouts.resulting *= liveSpindownRate();
    return readouts;
}

// The one place the readouts are published; between two ticks they stay as they are, whatever
// the edits do.
void PluginProcessorEditor::timerCallback()
{
    const auto readouts = tempoReadouts();
    pluginProcessor.publishTempoReadouts (readouts.effective, readouts.resulting);
}

juce::String PluginProcessorEditor::getOriginalKeyName() const
{
    return KeyNames::noteName (pluginProcessor.state().originalKey.load());
}

juce::String PluginProcessorEditor::getCurrentKeyText() const
{
    auto& p = pluginProcessor;
    // Speed moves the key only outside stretch mode. Key 0 with pitch 2 and speed 1 reads "Eb",
    // but in stretch mode it reads "D".
    const float speed = p.state().playbackMode.load() == PlaybackMode::stretch ? 0.0f : parameterValue (HostParameter::speed);
    return KeyNames::shiftedKeyText (p.state().originalKey.load(), parameterValue (HostParameter::pitch) + speed + liveSpindownSemitones());
}

juce::String PluginProcessorEditor::diagnosticsReport() const
{
    return buildDebugInfo (pluginProcessor);
}
