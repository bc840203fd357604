#pragma once

#include "editor/WindowRequests.h"
#include "processor/HostParameterSet.h"
#include "processor/LatencyReporter.h"
#include "processor/MemoryAheadKeeper.h"
#include "processor/SharedStateBlock.h"
#include "processor/TransportSnapshot.h"
#include "services/SettingsManager.h"
#include "services/WebWorkerReaper.h"

#include <juce_audio_processors/juce_audio_processors.h>

class RealtimeManager;
struct EngineSettings;
struct FadeState;
struct LevelHistory;

class PluginProcessor : public juce::AudioProcessor,
                        private juce::AudioProcessorParameter::Listener
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 9000.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // The start-up step, a second after construction: adopts the host's tempo as the original
    // one when the host gave one. Runs once; public for tests.
    void finishStartup();
    bool isStartupTickerRunning() const { return startupTicker.isRunning(); }

    // The state tree and its cache. refreshSerializedInternalState may be called on any thread
    // (off the message thread it defers itself); the others run on the message thread.
    juce::ValueTree createPluginStateTree() const;
    juce::ValueTree createParameterStateTree() const;
    juce::ValueTree createInternalStateTree() const;
    void applyParameterState (const juce::ValueTree& parameterState);
    void applyInternalState (const juce::ValueTree& internalState);
    void applyPluginState (const juce::ValueTree& state);
    void refreshSerializedInternalState();

    // The latency the host should know about, computed from the current parameters and model
    // fields whether or not audio runs: 0 until prepared. Any thread; the message thread tells
    // the host at once after every change it makes, and its timer catches changes made elsewhere.
    int reportedLatency() const noexcept;

    // What the engine reads for a block, from the parameters and the shared fields as they stand
    // (the one-shot requests left alone). Any thread.
    EngineSettings engineSettings() const noexcept;

    // The fields shared with the editor, the views and the engine, for reading; the writes the
    // editor makes go through the named operations below. Any thread.
    const SharedStateBlock& state() const noexcept { return shared; }

    // Writes of the editor's edits. Message thread.
    void countStateChange() noexcept { shared.countStateChange(); }
    // Changes model fields: `change` gets the model as it stands and edits it in place. Only the
    // message thread writes the model, so nothing comes between the load and the store.
    template <typename Change>
    void changeModel (Change&& change)
    {
        auto model = shared.loadModel();
        change (model);
        shared.storeModel (model);
    }
    void setPresetName (const juce::String& name) { shared.presetName.store (name); }
    // The tempo readouts the editor computes 60 times a second, for the views to poll.
    void publishTempoReadouts (float effective, float resulting) noexcept;
    // The original tempo becomes the host's, when the host has reported one.
    void adoptHostTempo() noexcept;
    // The engine drops its backlog and jumps back to the live input at its next block.
    void requestForward() noexcept { shared.forwardRequested.store (true); }

    // The engine, for its readouts, and the level ring the waveform view drains.
    const RealtimeManager& engine() const noexcept;
    LevelHistory& levelHistory() const noexcept;

    // The host parameters and their open gestures. Reading is any thread; writing goes through
    // the set's named operations on the message thread.
    const HostParameterSet& hostParameters() const noexcept { return parameterSet; }
    HostParameterSet& hostParameters() noexcept { return parameterSet; }

    // What the editor's windows raise and must find again when the window reopens.
    WindowRequests& windowRequests() noexcept { return requestsOfTheWindow; }

    // Every message the processor posts holds this link and acts only while `owner` is set, so
    // a message delivered after the processor has gone does nothing.
    struct DeferredRestoreLink
    {
        juce::CriticalSection mutex;
        PluginProcessor* owner = nullptr;
    };

private:
    friend struct TestAccess;

    // First: the members below read and write it from their construction on.
    SharedStateBlock shared;
    HostParameterSet parameterSet;
    WindowRequests requestsOfTheWindow;

    // Never called after construction: constructing it creates the per-user settings file on a
    // machine where the plug-in has not run yet, before any window that reads it opens.
    SettingsManager settingsManager;

    // Web workers that editors hand over are ended here, at the latest when the last processor goes.
    juce::SharedResourcePointer<WebWorkerReaper> webWorkerReaper;

    std::unique_ptr<RealtimeManager> realtimeManager;
    std::unique_ptr<FadeState> fadeState;
    std::unique_ptr<LevelHistory> levels;
    TransportSnapshot transportSnapshot { shared };
    LatencyReporter latencyReporter { *this, [this] { return reportedLatency(); } };
    MemoryAheadKeeper memoryAheadKeeper;

    void createParameters();
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void captureHostTempo();
    void takeInWhileCueing (const juce::AudioBuffer<float>& buffer) noexcept;
    juce::Optional<juce::AudioPlayHead::PositionInfo> readHostPosition() const;
    bool postToMessageThread (std::function<void (PluginProcessor&)> action);
    void applyDeferredRestore();

    // Until the host has prepared, no latency is known (and none is reported).
    std::atomic<bool> isFirstPrepare { true };
    std::atomic<bool> previousIsPlaying { false };

    // Sized when the host prepares: what the engine takes in while the host cues.
    juce::AudioBuffer<float> cueInput;

    std::shared_ptr<DeferredRestoreLink> deferredRestoreLink;
    juce::CriticalSection stateMutex;
    juce::String serializedInternalState;
    juce::MemoryBlock pendingStateData;
    uint64_t pendingStateGeneration = 0;
    bool isConstructing = false;
    MessageThreadTicker startupTicker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
