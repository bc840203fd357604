/*
 * Connects the host to the engine. Each audio block records the host's transport, gathers the
 * parameters and shared values into one settings object, updates the engine with it, and then
 * plays, cues, fades or passes the input through. Saving and restoring go through state trees. The
 * message thread applies a restore whole; another thread sets the parameters at once and leaves
 * the bytes pending for the message thread to finish. stateMutex guards those bytes and the cached
 * text of the internal state, which saves off the message thread use.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginProcessorEditor.h"
#include "engine/EngineLimits.h"
#include "engine/RealtimeManager.h"
#include "platform/StandaloneTransport.h"
#include "processor/FadeState.h"
#include "processor/LevelHistory.h"
#include "processor/ProcessorCreation.h"
#include "processor/StateCodec.h"
#include "processor/StateTree.h"
#include "resources/ProductName.h"

using namespace StateIds;

// The keeper's function is set up before the engine exists; that works because it is not called
// until memoryAheadKeeper.start() at the end.
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      memoryAheadKeeper ([this] { realtimeManager->populateMemoryAhead(); })
{
    // Posted actions hold this link instead of the processor, so one that runs after destruction
    // finds a null owner and does nothing.
    deferredRestoreLink = std::make_shared<DeferredRestoreLink>();
    deferredRestoreLink->owner = this;

    createParameters();
    realtimeManager = std::make_unique<RealtimeManager>();
    fadeState = std::make_unique<FadeState>();
    levels = std::make_unique<LevelHistory>();
    // processBlock leaves the audio alone until this is set, so the engine, fade and levels are
    // made first.
    shared.isReady.store (true);

    // Makes the refresh run here on whichever thread constructs. Posted instead, it would leave
    // the cache empty for a save that came before the message.
    isConstructing = true;
    refreshSerializedInternalState();
    isConstructing = false;

    // Last: a host may build the processor off the message thread, where timers and the shared
    // thread call in at once, and they read the parameters, the model and the engine.
    memoryAheadKeeper.start();
    latencyReporter.start();
    if (shared.isStartupPending.load())
        startupTicker.start (1000, [this] { finishStartup(); });
}

PluginProcessor::~PluginProcessor()
{
    // First: an LV2 host destroys the plug-in off the message thread, maybe during a tick, which
    // reads members that go before the tickers do.
    startupTicker.cancel();
    latencyReporter.stop();
    {
        // Posted actions run under this mutex, so taking it waits for one in progress before the
        // owner goes.
        const juce::ScopedLock detach (deferredRestoreLink->mutex);
        deferredRestoreLink->owner = nullptr;
    }
}

void PluginProcessor::createParameters()
{
    parameterSet.createIn (*this);
    for (auto* parameter : getParameters())
        parameter->addListener (this);
}

// Every parameter moves the latency, so a change made on the message thread (an edit, a host
// that automates from its GUI thread) reaches the host at once; the reporter's timer catches
// changes made on other threads.
void PluginProcessor::parameterValueChanged (int, float)
{
    latencyReporter.reportIfOnMessageThread();
}

const juce::String PluginProcessor::getName() const { return productName; }

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginProcessorEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    const bool outputSupported = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return outputSupported && layout.getMainInputChannelSet() == output;
}

void PluginProcessor::finishStartup()
{
    // stop() and not cancel(), because this runs inside the tick, and cancel() would wait for that
    // same tick.
    startupTicker.stop();
    adoptHostTempo();
    refreshSerializedInternalState();
    shared.isStartupPending.store (false);
}

void PluginProcessor::adoptHostTempo() noexcept
{
    if (! shared.hasHostTempo.load())
        return;
    shared.originalTempo.store (shared.hostTempo.load());
    // Both values are read again, since the audio thread may have stored a newer host tempo in the
    // meantime.
    shared.hostTempoDiffers.store (shared.hostTempo.load() != shared.originalTempo.load());
}

void PluginProcessor::publishTempoReadouts (float effective, float resulting) noexcept
{
    shared.effectiveTempo.store (effective);
    shared.resultingTempo.store (resulting);
}

const RealtimeManager& PluginProcessor::engine() const noexcept { return *realtimeManager; }
LevelHistory& PluginProcessor::levelHistory() const noexcept { return *levels; }

//==============================================================================
// Audio callback

int PluginProcessor::reportedLatency() const noexcept
{
    // Zero until the first prepareToPlay has supplied the sample rate, block size and channel
    // count; from then on it is worked out from the current settings.
    return isFirstPrepare.load() ? 0 : RealtimeManager::latencyFor (engineSettings());
}

EngineSettings PluginProcessor::engineSettings() const noexcept
{
    EngineSettings settings;
// Each table row becomes one assignment, converted to the member's own type: the spindown row sets
// settings.spinning from HostParameter::spindown. A new row therefore needs a matching member in
// EngineSettings.
#define LOWTIDE_PARAMETER_INTO_SETTINGS(name, stem, property, label, kind, lowest, highest, value, saving, engineField) \
    settings.engineField = parameterSet.valueAs<decltype (settings.engineField)> (HostParameter::name);
    LOWTIDE_HOST_PARAMETERS (LOWTIDE_PARAMETER_INTO_SETTINGS)
#undef LOWTIDE_PARAMETER_INTO_SETTINGS
    settings.sampleRate = shared.sampleRate.load();
    settings.numChannels = shared.numChannels.load();
    settings.maxBlockSize = shared.maxBlockSize.load();
    settings.model = shared.loadModel();
    // The figure the host was last told, which can lag behind what these settings call for until
    // the reporter runs again.
    settings.reportedLatency = latencyReporter.lastReported();
    return settings;
}

void PluginProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    shared.sampleRate.store (static_cast<float> (newSampleRate));
    shared.preparedBlockSize.store (samplesPerBlock);
    shared.maxBlockSize.store (samplesPerBlock);
    shared.numChannels.store (std::max (getTotalNumInputChannels(), getTotalNumOutputChannels()));

    // Comes after the stores above, because engineSettings() reads them back.
    realtimeManager->prepare (engineSettings());
    transportSnapshot.setBarCountOffset (wrapperType == wrapperType_AAX ? -1.0 : 0.0);
    fadeState->prepare (newSampleRate);
    // The engine takes longer blocks in pieces of its longest; without this buffer it takes
    // nothing in while the host cues, which is all a refused allocation costs.
    try
    {
        cueInput.setSize (shared.numChannels.load(), std::clamp (samplesPerBlock, 1, EngineLimits::longestBlock));
    }
    catch (const std::bad_alloc&)
    {
        cueInput.setSize (0, 0);
    }
    transportSnapshot.update (readHostPosition(), 0);
    // reportedLatency() answers 0 while this is set, so it is cleared before the report that
    // follows.
    isFirstPrepare.store (false);
    latencyReporter.reportIfOnMessageThread();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> PluginProcessor::readHostPosition() const
{
    if (auto* head = getPlayHead())
        return head->getPosition();
    // The standalone program falls back on its own transport when there is no play head. Under
    // another wrapper the position stays empty.
    if (wrapperType == wrapperType_Standalone)
        return platform::standaloneTransportPosition();
    return {};
}

// A missing position or tempo, or a tempo that is zero, negative or not finite, leaves the last
// good one in place.
void PluginProcessor::captureHostTempo()
{
    const auto position = readHostPosition();
    if (! position.hasValue())
        return;
    if (const auto bpm = position->getBpm())
    {
        // Checked after narrowing: a finite tempo too large for a float would become infinite.
        const auto tempo = static_cast<float> (*bpm);
        if (std::isfinite (tempo) && tempo > 0.0f)
        {
            shared.hostTempo.store (tempo);
            shared.hasHostTempo.store (true);
        }
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();

    transportSnapshot.update (readHostPosition(), n);
    captureHostTempo();
    shared.hostTempoDiffers.store (shared.hostTempo.load() != shared.originalTempo.load());

    if (std::abs (shared.sampleRate.load() - static_cast<float> (getSampleRate())) > 0.01f)
        shared.sampleRate.store (static_cast<float> (getSampleRate()));

    const bool playing = shared.isPlaying.load();
    const bool wasPlaying = previousIsPlaying.exchange (playing);

    // Output channels without a matching input may hold leftover data, so they are silenced before
    // anything reads them.
    for (int ch = getTotalNumInputChannels(); ch < std::min (c, getTotalNumOutputChannels()); ++ch)
        buffer.clear (ch, 0, n);

    if (n == 0 || c == 0 || ! shared.isReady.load())
        return;

    if (shared.numChannels.load() != c)
        shared.numChannels.store (c);
    if (shared.currentBlockSize.load() != n)
        shared.currentBlockSize.store (n);
    // Within a session of playing this only grows: after a prepare for 512, a block of 700 raises
    // it to 700, while preparedBlockSize stays at 512. The next prepare sets both again.
    if (n > shared.maxBlockSize.load())
        shared.maxBlockSize.store (n);

    auto settings = engineSettings();
    // Each request counts once. The exchange reads and clears the flag in one step, so a request
    // arriving just after it is kept for the next block. The early return above leaves both flags
    // untouched.
    settings.transportStarted = shared.transportStarted.exchange (false);
    settings.forwardRequested = shared.forwardRequested.exchange (false);
    realtimeManager->update (settings, transportSnapshot.read());

    if (playing != wasPlaying)
    {
        if (playing)
            fadeState->disarm();
        else
            fadeState->arm();
    }

    const bool cueing = transportSnapshot.isCueing();
    if (cueing)
        fadeState->disarm(); // from here on the output is the input

    // Playing takes precedence over cueing, and cueing over a fade. When none applies the buffer
    // is left as it is, so the host hears its input.
    if (playing)
    {
        realtimeManager->process (buffer);
    }
    else if (cueing)
    {
        takeInWhileCueing (buffer);
    }
    else if (fadeState->isFading (c))
    {
        // The engine keeps running so that there is sound to fade. At 48000 Hz the fade is 960
        // samples: a first block of 512 is scaled from 960/960 down to 449/960, the second from
        // 448/960 to 1/960 with its last 64 samples silent, and the third passes the input
        // through.
        realtimeManager->process (buffer);
        fadeState->apply (buffer);
    }

    shared.secondsBehindLive.store (realtimeManager->readouts().secondsBehindLive.load());
    levels->append (buffer);
}

// The engine runs on a copy of the block, so the host hears its input until it plays; a block
// longer than the host prepared for is taken in piece by piece.
void PluginProcessor::takeInWhileCueing (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int capacity = cueInput.getNumSamples();
    if (channels > cueInput.getNumChannels() || capacity < 1)
        return; // a layout the engine was not prepared for, which it would pass unprocessed

    // With room for 512 samples, a block of 1200 goes in as 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
    {
        const int length = std::min (capacity, buffer.getNumSamples() - start);
        // Refers to cueInput's memory, so no sample storage is allocated on the audio thread. What
        // the engine writes into it is not copied back.
        juce::AudioBuffer<float> piece (cueInput.getArrayOfWritePointers(), channels, 0, length);
        for (int ch = 0; ch < channels; ++ch)
            piece.copyFrom (ch, 0, buffer, ch, start, length);
        realtimeManager->process (piece);
    }
}

//==============================================================================
// State tree

juce::ValueTree PluginProcessor::createParameterStateTree() const
{
    auto tree = makeVersionedTree (ParameterState);
    // With the present table the order is speed, pitch, stretch, then spindown, which is not the
    // order the host numbers them in.
    for (const auto which : savedParameterOrder)
        tree.appendChild (parameterSet.buildTree (which), nullptr);
    return tree;
}

juce::ValueTree PluginProcessor::createInternalStateTree() const
{
    return makeInternalStateTree (shared.loadModel(), shared.presetName.load());
}

juce::ValueTree PluginProcessor::createPluginStateTree() const
{
    auto tree = makeVersionedTree (PLUGINSTATE);
    tree.appendChild (createParameterStateTree(), nullptr);
    tree.appendChild (createInternalStateTree(), nullptr);
    return tree;
}

void PluginProcessor::applyParameterState (const juce::ValueTree& parameterState)
{
    // A parameter absent from the state is still passed on, as an invalid tree, so applyTree
    // decides what absence means.
    for (const auto which : savedParameterOrder)
        parameterSet.applyTree (which, parameterState.getChildWithName (juce::Identifier (parameterInfo (which).tree)));
}

void PluginProcessor::applyInternalState (const juce::ValueTree& internalState)
{
    // Starts from the current values, so whatever applyInternalStateTree leaves alone keeps its
    // present value.
    auto model = shared.loadModel();
    auto name = shared.presetName.load();
    applyInternalStateTree (internalState, model, name);
    shared.storeModel (model);
    shared.presetName.store (name);
}

void PluginProcessor::applyPluginState (const juce::ValueTree& state)
{
    if (state.isValid())
    {
        const auto parameters = state.getChildWithName (ParameterState);
        const auto internal = state.getChildWithName (InternalState);
        // Both parts must be present before either is applied, so half a state changes neither the
        // parameters nor the model. The refresh and the notice to the host below happen in either
        // case.
        if (parameters.isValid() && internal.isValid())
        {
            applyParameterState (parameters);
            applyInternalState (internal);
        }
    }

    refreshSerializedInternalState();
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true).withNonParameterStateChanged (true));
    shared.hostTempoDiffers.store (shared.hostTempo.load() != shared.originalTempo.load());
    shared.countStateChange();
}

//==============================================================================
// Save and restore

bool PluginProcessor::postToMessageThread (std::function<void (PluginProcessor&)> action)
{
    // The captured link is a shared pointer, so the mutex outlives the processor. The result is
    // false when the message could not be posted, and the action then never runs.
    return juce::MessageManager::callAsync ([link = deferredRestoreLink, action = std::move (action)] {
        const juce::ScopedLock hold (link->mutex);
        if (link->owner != nullptr)
            action (*link->owner);
    });
}

void PluginProcessor::refreshSerializedInternalState()
{
    // Off the message thread the cache keeps its old text until the posted call has run.
    if (! isConstructing && ! juce::MessageManager::existsAndIsCurrentThread())
    {
        postToMessageThread ([] (PluginProcessor& owner) { owner.refreshSerializedInternalState(); });
        return;
    }

    juce::String text;
    if (auto xml = createInternalStateTree().createXml())
        text = xml->toString();

    {
        // The text is built before the lock is taken, so a thread that is saving waits only for
        // the assignment.
        const juce::ScopedLock lock (stateMutex);
        serializedInternalState = text;
    }
    // Every change of the model is followed by this refresh, and some change the latency.
    latencyReporter.reportIfOnMessageThread();
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    {
        const juce::ScopedLock lock (stateMutex);
        // A waiting restore is not fully in the live state yet. Its own bytes are returned, so a
        // host that saves straight after restoring gets back what it gave.
        if (! pendingStateData.isEmpty())
        {
            destination = pendingStateData;
            return;
        }
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        const auto tree = createPluginStateTree();
        if (tree.isValid())
            destination = StateCodec::encode (tree);
        // Brings the cache up to date for a later save from another thread.
        refreshSerializedInternalState();
        return;
    }

    // Away from the message thread the internal state comes from the cached text, while the
    // parameters are read live, which any thread may do. If the text does not parse, the
    // destination is left untouched.
    juce::String cached;
    {
        const juce::ScopedLock lock (stateMutex);
        cached = serializedInternalState;
    }
    const auto xml = StateCodec::parseXml (cached);
    if (xml == nullptr)
        return;
    const auto internal = juce::ValueTree::fromXml (*xml);
    if (! internal.isValid())
        return;

    auto tree = makeVersionedTree (PLUGINSTATE);
    tree.appendChild (createParameterStateTree(), nullptr);
    tree.appendChild (internal, nullptr);
    destination = StateCodec::encode (tree);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto size = static_cast<size_t> (std::max (0, sizeInBytes));

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            const juce::ScopedLock lock (stateMutex);
            // This restore replaces one still waiting: with the bytes gone, the message already
            // posted for that one finds nothing to do.
            pendingStateData.reset();
            ++pendingStateGeneration;
        }
        if (const auto tree = StateCodec::decode (data, size); tree.isValid())
            applyPluginState (tree);
        return;
    }

    // The parameters take effect without waiting for the message thread, which later applies the
    // whole state, these included.
    if (const auto tree = StateCodec::decode (data, size); tree.isValid())
        if (const auto parameters = tree.getChildWithName (ParameterState); parameters.isValid())
            applyParameterState (parameters);

    uint64_t generation = 0;
    {
        const juce::ScopedLock lock (stateMutex);
        if (size > 0 && data != nullptr)
            pendingStateData.replaceAll (data, size);
        else
            pendingStateData.reset();
        generation = ++pendingStateGeneration;
    }

    // Without a message nothing would clear the bytes, and every later save would return them.
    // They are dropped here unless a newer restore has replaced them, which the generation shows.
    if (! postToMessageThread ([] (PluginProcessor& owner) { owner.applyDeferredRestore(); }))
    {
        const juce::ScopedLock lock (stateMutex);
        if (pendingStateGeneration == generation)
            pendingStateData.reset();
    }
}

void PluginProcessor::applyDeferredRestore()
{
    juce::MemoryBlock bytes;
    uint64_t generation = 0;
    {
        const juce::ScopedLock lock (stateMutex);
        if (pendingStateData.isEmpty())
            return;
        // Decoding and applying work on a copy outside the lock, so other threads are not held up.
        // The original stays pending meanwhile, and a save during the work still returns it. If
        // two restores arrive before the first message runs, that message applies the newer one
        // and the second finds nothing.
        bytes = pendingStateData;
        generation = pendingStateGeneration;
    }

    if (const auto tree = StateCodec::decode (bytes.getData(), bytes.getSize()); tree.isValid())
        applyPluginState (tree);

    const juce::ScopedLock lock (stateMutex);
    // If restore 6 arrives while restore 5 is being applied, the numbers differ and the bytes of 6
    // stay for their own message.
    if (pendingStateGeneration == generation)
        pendingStateData.reset();
}

// The framework calls this to make each instance, and the caller owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new PluginProcessor();
    ProcessorCreation::noteCreated (*processor);
    return processor;
}
