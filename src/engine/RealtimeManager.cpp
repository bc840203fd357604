#include "engine/RealtimeManager.h"

#include "engine/BlockPieces.h"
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
    constexpr float spindownBars = 2.0f; // how long a spin-down takes to come to a stop

    float finiteOr (float value, float fallback) noexcept { return std::isfinite (value) ? value : fallback; }

    // Written as a negated equality so that NaN counts as a change.
    bool differs (float a, float b) noexcept { return ! (a == b); }
}

RealtimeManager::RealtimeManager (PluginProcessor& owner, StretcherFactory stretcherFactory)
    : processor (owner),
      makeStretcher (std::move (stretcherFactory)),
      stftSpindown (makeStretcher),
      drainer (messageThreadQueue)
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
    const bool chopChanged = built && (in.isReversed != currentReversed || in.chopLengthId != currentChopLengthId);
    const bool wasSpinning = isSpinningDown.load();
    const bool spinStart = built && ! wasSpinning && in.spinning;
    const bool spinStop = built && wasSpinning && ! in.spinning;
    // The spin-down engine in use never changes while a spin-down runs, nor while the varispeed
    // engine is still fading back to the live signal.
    const bool varispeedReleasing = activeSpindownEngine.load() == SpindownEngineKind::varispeed
                                 && varispeedSpindown.getPhase() == SpindownPhase::releasing;
    const bool spindownSwitchAllowed = ! built || (! wasSpinning && ! varispeedReleasing);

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
        {
            stretcher->setPitchAndRatio (pitchAndRatio.semitones, pitchAndRatio.ratio);
            stftSpindown.setRatio (pitchAndRatio.ratio);
        }
        if (mayResizeBlocks && in.maxBlockSize != preparedBlockSize)
        {
            preparedBlockSize = in.maxBlockSize;
            continuousPlayback.resizeBlocks (preparedBlockSize);
            outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
            // The history keeps its size: a spin in progress goes on.
            varispeedSpindown.growBlockSize (preparedBlockSize);
            stftSpindown.growBlockSize (preparedBlockSize);
        }
        if (restart)
        {
            stretcher->reset();
            continuousPlayback.emptyBacklog();
            outputChain.resetLimiter();
            processor.secondsBehindLive.exchange (0.0f);
        }
        if (modeChanged || chopChanged || restart)
        {
            // The windows and waiting re-anchors belong to the old playback. Entering Chop mode
            // (or reversed playback) re-anchors at once, so it starts from the live input.
            chopPlayback.reset();
            if (modeChanged && steady && (in.playbackMode == PlaybackMode::chop || in.isReversed))
                chopPlayback.requestReanchor();
        }
        updateSpindown (in, spinStart, spinStop, restart);
    }

    // A switch is armed against the setting of the previous update, so the first block after
    // a change already fades; the first build takes the setting as it finds it.
    outputChain.selectReverb (in.useReverb, in.reverbType);

    currentMode = in.playbackMode;
    currentReversed = in.isReversed;
    currentChopLengthId = in.chopLengthId;
    currentTempo = in.originalTempo;
    reduceGain = ! in.disableGainReduction;
    currentRatio = pitchAndRatio.ratio;
    maxBlockSize.exchange (preparedBlockSize);
    baseLatency.exchange (stretcher->latencySamples());
    limiterLatency.exchange (outputChain.limiterLatencySamples());
    configureChop (in, pitchAndRatio);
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

    // A history that cannot be allocated leaves the varispeed engine passing its blocks.
    varispeedSpindown.configure (preparedChannels, preparedBlockSize, preparedSampleRate, in.originalTempo);
    varispeedSpindown.setLengthBars (spindownBars);
    // A spin under way when the engine builds starts afresh in the new format.
    if (in.spinning && activeSpindownEngine.load() == SpindownEngineKind::varispeed)
        varispeedSpindown.start();
    // Configuring ends in a reset, so a spin under way starts afresh here too. A format the
    // unit cannot use leaves it passing its blocks.
    stftSpindown.configure (preparedChannels, preparedSampleRate, in.originalTempo, pitchAndRatio.ratio, preparedBlockSize);
    stftSpindown.setLengthBars (spindownBars);

    // A backlog whose memory cannot be reserved has no room: playback then passes the input.
    continuousPlayback.prepare (preparedChannels, preparedSampleRate, preparedBlockSize, backlogLimitsFor (preparedSampleRate));
    outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
    chopPlayback.prepare (preparedChannels, preparedSampleRate);
    // A rebuild in the same format prepares nothing anew, yet it restarts playback: the limiter
    // must not release audio it delayed before.
    outputChain.resetLimiter();
    processor.secondsBehindLive.exchange (0.0f);
}

// The window and re-anchor timing follow the stretcher's block and the latency the host was
// last told: a window boundary's audio reaches the output that much later.
void RealtimeManager::configureChop (const Inputs& in, PitchAndRatio pitchAndRatio) noexcept
{
    const auto timing = ChopTiming::compute ({ in.chopSmoothMs, in.sampleRate, stretcher->blockSamples(), pitchAndRatio.ratio,
                                               processor.latencyReporter.lastReported(),
                                               in.disableLimiter ? 0 : outputChain.limiterLatencySamples(), pitchAndRatio.ratio });
    chopPlayback.configure ({ in.chopLengthId, in.originalTempo, timing });
    chopReanchorDelay.exchange (timing.reanchorDelay);
    chopReanchorKeep.exchange (timing.reanchorKeep);
    chopContentLag.exchange (timing.contentLag);
}

// The spin-down parameter's edges, for an engine that was not rebuilt by this update.
void RealtimeManager::updateSpindown (const Inputs& in, bool spinStart, bool spinStop, bool restart) noexcept
{
    if (differs (in.originalTempo, currentTempo))
    {
        varispeedSpindown.setTempo (in.originalTempo);
        stftSpindown.setTempo (in.originalTempo);
    }

    // The STFT engine has no release: off returns to the live signal at once, and the reset
    // unit starts its next spin with its next block.
    if (activeSpindownEngine.load() != SpindownEngineKind::varispeed)
    {
        if (spinStop)
            stftSpindown.reset();
        return;
    }
    if (spinStart)
        varispeedSpindown.start();
    if (spinStop)
        varispeedSpindown.release();
    // A restart of playback moves the spin's reading back to the new material.
    if (restart && ! spinStart)
        varispeedSpindown.reanchor();
}

void RealtimeManager::process (juce::AudioBuffer<float>& buffer)
{
    if (! built || buffer.getNumChannels() != preparedChannels)
        return;

    forEachPiece (buffer, preparedChannels, preparedBlockSize,
                  [this] (juce::AudioBuffer<float>& piece, int pieceStart) { processPiece (piece, pieceStart); });
    publishReadouts();
}

void RealtimeManager::processPiece (juce::AudioBuffer<float>& piece, int pieceStart)
{
    GainStage::process (piece, reduceGain);
    if (currentMode == PlaybackMode::chop)
        playChop (piece, pieceStart);
    else
        continuousPlayback.process (piece, *stretcher, currentRatio);
    spinDown (piece);
    finishOutput (piece);
}

// The windows lie on the host's grid, so a piece of a longer host block sees the transport
// as it stands at the piece's first sample.
void RealtimeManager::playChop (juce::AudioBuffer<float>& piece, int pieceStart) noexcept
{
    const auto transport = ChopTransport::read (processor).laterBy (pieceStart, preparedSampleRate);
    chopPlayback.process (piece, continuousPlayback, *stretcher, currentRatio, transport);
}

// Runs while the parameter is on, and for the varispeed engine also through its release after
// the parameter has gone off.
void RealtimeManager::spinDown (juce::AudioBuffer<float>& piece) noexcept
{
    const bool varispeedInUse = activeSpindownEngine.load() == SpindownEngineKind::varispeed;
    const bool releasing = varispeedInUse && varispeedSpindown.getPhase() == SpindownPhase::releasing;
    if (! isSpinningDown.load() && ! releasing)
        return;

    if (varispeedInUse)
        varispeedSpindown.process (piece);
    else
        stftSpindown.process (piece);
}

void RealtimeManager::finishOutput (juce::AudioBuffer<float>& piece) noexcept
{
    outputChain.process (piece, UseReverb.load(), ReverbType.load(), ! disableLimiter.load());
}

void RealtimeManager::publishReadouts() noexcept
{
    processor.secondsBehindLive.exchange (continuousPlayback.secondsBehindLive (preparedSampleRate));
    segmentCountCopy.exchange (continuousPlayback.segments().count());
    forwardFadeRemaining.exchange (continuousPlayback.forwardFadeRemaining());
    pendingReanchorCount.exchange (chopPlayback.pendingReanchorCount());
}

int32_t RealtimeManager::reportedLatency() const noexcept
{
    if (isNotBuilt.load())
        return 0;
    return baseLatency.load() + (disableLimiter.load() ? 0 : limiterLatency.load());
}
