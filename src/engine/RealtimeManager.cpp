#include "engine/RealtimeManager.h"

#include "engine/GainStage.h"
#include "engine/StftStretcher.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr int32_t drainIntervalMs = 16;
    constexpr int32_t maxChannels = 16; // the stretcher's limit
    constexpr float maxRatio = 2.0f;    // the slowest speed, which the backlog and buffers are sized for

    float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

    // Written as a negated equality so that NaN counts as a change.
    bool differs (float a, float b) noexcept { return ! (a == b); }
}

RealtimeManager::RealtimeManager (PluginProcessor& owner, StretcherFactory stretcherFactory)
    : processor (owner), makeStretcher (std::move (stretcherFactory)), drainer (messageThreadQueue)
{
    drainer.startTimer (drainIntervalMs);
}

RealtimeManager::~RealtimeManager() = default;

std::unique_ptr<TimeStretchUnit> RealtimeManager::makeStftStretcher (uint32_t seed)
{
    return std::make_unique<StftStretcher> (seed);
}

void RealtimeManager::prepare() { updateEngine (true); }

void RealtimeManager::update() { updateEngine (false); }

RealtimeManager::Inputs RealtimeManager::readInputs() const noexcept
{
    const auto parameterValue = [] (const juce::AudioParameterFloat* parameter, float fallback)
    { return parameter != nullptr ? finiteOr (parameter->get(), fallback) : fallback; };

    const float smoothMs = processor.chopSmoothMs.load();
    return {
        parameterValue (processor.speedParameter, 0.0f),
        parameterValue (processor.pitchParameter, 0.0f),
        parameterValue (processor.stretchParameter, 1.0f),
        processor.spindownParameter != nullptr && processor.spindownParameter->get(),
        processor.sampleRate.load(),
        processor.numChannels.load(),
        processor.maxBlockSize.load(),
        processor.UseReverb.load(),
        processor.ReverbType.load(),
        processor.disableGainReduction.load(),
        processor.disableLimiter.load(),
        processor.spindownEngine.load(),
        processor.playbackMode.load(),
        processor.isReversed.load(),
        processor.chopLengthId.load(),
        processor.originalTempo.load(),
        std::isfinite (smoothMs) ? std::clamp (smoothMs, 1.0f, 40.0f) : 6.0f,
    };
}

bool RealtimeManager::canBuild (const Inputs& in) noexcept
{
    return std::isfinite (in.sampleRate) && in.sampleRate > 0.0f
        && in.numChannels >= 1 && in.numChannels <= maxChannels
        && in.maxBlockSize >= 1;
}

RealtimeManager::PitchAndRatio RealtimeManager::pitchAndRatioFor (const Inputs& in) noexcept
{
    // The ratio stays within what the backlog and the buffers are sized for; the parameter
    // ranges keep it there anyway.
    const auto bounded = [] (float ratio) { return std::clamp (ratio, 1.0f, maxRatio); };
    if (in.playbackMode == PlaybackMode::stretch)
        return { in.pitch, bounded (in.stretch > 0.5f ? 1.0f / in.stretch : maxRatio) };
    return { in.speed + in.pitch, bounded (std::exp2 (-in.speed / 12.0f)) };
}

BacklogLimits RealtimeManager::backlogLimitsFor (float rate) noexcept
{
    const double slowest = std::exp2 (-maxSlowSemitone / 12.0);
    const auto samplesFor = [&] (int32_t minutes)
    {
        const double samples = static_cast<double> (static_cast<int64_t> (rate) * minutes * 60) * slowest;
        return static_cast<int> (std::min (samples, static_cast<double> (std::numeric_limits<int>::max())));
    };
    return { samplesFor (minMinutes), samplesFor (maxMinutes) };
}

void RealtimeManager::publishCopies (const Inputs& in) noexcept
{
    speedSemitones.exchange (in.speed);
    pitchSemitones.exchange (in.pitch);
    stretchFactor.exchange (in.stretch);
    sampleRate.exchange (in.sampleRate);
    numChannels.exchange (in.numChannels);
    UseReverb.exchange (in.useReverb);
    ReverbType.exchange (in.reverbType);
    disableGainReduction.exchange (in.disableGainReduction);
    disableLimiter.exchange (in.disableLimiter);
    isSpinningDown.exchange (in.spinning);
    originalTempo.exchange (in.originalTempo);
    playbackMode.exchange (in.playbackMode);
    isReversed.exchange (in.isReversed);
    chopLengthId.exchange (in.chopLengthId);
    chopSmoothMs.exchange (in.chopSmoothMs);
}

void RealtimeManager::updateEngine (bool mayResizeBlocks)
{
    const bool started = processor.transportStarted.exchange (false);
    const bool forward = processor.forwardRequested.exchange (false);
    const Inputs in = readInputs();

    const bool formatChanged = built && (differs (in.sampleRate, preparedSampleRate) || in.numChannels != preparedChannels);
    const bool modeChanged = built && in.playbackMode != currentMode;
    // The spin-down engine in use never changes while a spin-down runs.
    const bool spindownSwitchAllowed = ! built || ! isSpinningDown.load();

    publishCopies (in);
    if (spindownSwitchAllowed)
        activeSpindownEngine.exchange (in.spindownEngine == SpindownEngineKind::original ? 1 : 0);

    if (! canBuild (in))
    {
        // Without a usable format nothing can be built; process() passes audio until one arrives.
        built = false;
        isNotBuilt.exchange (true);
        continuousPlayback.cancelJumpToLive();
        return;
    }

    // A restart (host transport start, format change) cancels a jump to live; a forward request
    // or a mode change otherwise jumps to live, except into Chop mode or reversed playback,
    // where a forward request restarts playback instead.
    const bool steady = built && ! started && ! formatChanged;
    bool restart = false;
    if (! steady)
    {
        continuousPlayback.cancelJumpToLive();
        restart = started;
    }
    else if (forward || modeChanged)
    {
        if (in.playbackMode == PlaybackMode::chop || in.isReversed)
        {
            continuousPlayback.cancelJumpToLive();
            restart = ! modeChanged;
        }
        else
        {
            continuousPlayback.requestJumpToLive();
        }
    }

    const auto pitchAndRatio = pitchAndRatioFor (in);
    const bool pitchOrRatioChanged = differs (pitchAndRatio.semitones, semitones.load()) || differs (pitchAndRatio.ratio, ratio.load());
    if (pitchOrRatioChanged)
    {
        semitones.exchange (pitchAndRatio.semitones);
        ratio.exchange (pitchAndRatio.ratio);
    }

    if (! built || formatChanged)
    {
        build (in, pitchAndRatio);
    }
    else
    {
        if (pitchOrRatioChanged)
            stretcher->setPitchAndRatio (pitchAndRatio.semitones, pitchAndRatio.ratio);
        if (mayResizeBlocks && in.maxBlockSize != preparedBlockSize)
        {
            preparedBlockSize = in.maxBlockSize;
            continuousPlayback.resizeBlocks (preparedBlockSize);
            outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
        }
        if (restart)
        {
            stretcher->reset();
            continuousPlayback.emptyBacklog();
            outputChain.resetLimiter();
            processor.secondsBehindLive.exchange (0.0f);
        }
    }

    currentMode = in.playbackMode;
    reduceGain = ! in.disableGainReduction;
    currentRatio = pitchAndRatio.ratio;
    maxBlockSize.exchange (preparedBlockSize);
    baseLatency.exchange (stretcher->latencySamples());
    limiterLatency.exchange (outputChain.limiterLatencySamples());
    built = true;
    isNotBuilt.exchange (false);
}

// Everything that depends on the sample rate and the channel count. Allocates: runs in
// prepare(), and on the audio thread only when the host changes the format between blocks.
void RealtimeManager::build (const Inputs& in, PitchAndRatio pitchAndRatio)
{
    preparedSampleRate = in.sampleRate;
    preparedChannels = in.numChannels;
    preparedBlockSize = in.maxBlockSize;

    if (stretcher == nullptr)
        stretcher = makeStretcher (stretcherSeed);
    stretcher->prepare (preparedChannels, preparedSampleRate);
    stretcher->setPitchAndRatio (pitchAndRatio.semitones, pitchAndRatio.ratio);

    // A backlog whose memory cannot be reserved has no room: playback then passes the input.
    continuousPlayback.prepare (preparedChannels, preparedSampleRate, preparedBlockSize, backlogLimitsFor (preparedSampleRate));
    outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
    // A rebuild in the same format prepares nothing anew, yet it restarts playback: the limiter
    // must not release audio it delayed before.
    outputChain.resetLimiter();
    processor.secondsBehindLive.exchange (0.0f);
}

void RealtimeManager::process (juce::AudioBuffer<float>& buffer)
{
    if (! built || buffer.getNumChannels() != preparedChannels)
        return;

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        // A view on the host's channels; at most 16 channels fit its inline pointer storage.
        const int length = std::min (preparedBlockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), preparedChannels, start, length);
        processPiece (piece);
    }
    publishReadouts();
}

void RealtimeManager::processPiece (juce::AudioBuffer<float>& piece)
{
    GainStage::process (piece, reduceGain);
    if (currentMode == PlaybackMode::chop)
        playChop (piece);
    else
        continuousPlayback.process (piece, *stretcher, currentRatio);
    spinDown (piece);
    finishOutput (piece);
}

// Slot of the chop windows. Until they exist, Chop mode plays the live input.
void RealtimeManager::playChop (juce::AudioBuffer<float>&) noexcept {}

// Slot of the spin-down engines. Until they exist, a spin-down leaves the block as it is.
void RealtimeManager::spinDown (juce::AudioBuffer<float>&) noexcept {}

void RealtimeManager::finishOutput (juce::AudioBuffer<float>& piece) noexcept
{
    outputChain.process (piece, UseReverb.load(), ReverbType.load(), ! disableLimiter.load());
}

void RealtimeManager::publishReadouts() noexcept
{
    processor.secondsBehindLive.exchange (continuousPlayback.secondsBehindLive (preparedSampleRate));
    segmentCountCopy.exchange (continuousPlayback.segments().count());
    forwardFadeRemaining.exchange (continuousPlayback.forwardFadeRemaining());
}

int32_t RealtimeManager::reportedLatency() const noexcept
{
    if (isNotBuilt.load())
        return 0;
    return baseLatency.load() + (disableLimiter.load() ? 0 : limiterLatency.load());
}
