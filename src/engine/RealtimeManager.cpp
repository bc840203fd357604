#include "engine/RealtimeManager.h"

#include "engine/BlockPieces.h"
#include "engine/EngineLimits.h"
#include "engine/GainStage.h"
#include "engine/StftStretcher.h"
#include "engine/output/LimiterChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

using EngineLimits::differs;
using EngineLimits::finiteOr;

namespace
{
    constexpr float spindownBars = 2.0f; // how long a spin-down takes to come to a stop

    // Runs a step that allocates and says whether it could: memory the system refuses leaves
    // the engine passing its input, never a host's call as an exception.
    template <typename Step>
    bool allocated (Step&& step) noexcept
    {
        try
        {
            step();
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }
}

RealtimeManager::RealtimeManager (StretcherFactory stretcherFactory)
    : makeStretcher (std::move (stretcherFactory)),
      stftSpindown (makeStretcher)
{
}

RealtimeManager::~RealtimeManager() = default;

std::unique_ptr<TimeStretchUnit> RealtimeManager::makeStftStretcher (uint32_t seed)
{
    return std::make_unique<StftStretcher> (seed);
}

void RealtimeManager::prepare (const EngineSettings& settings) { updateEngine (madeSafe (settings), true); }

void RealtimeManager::update (const EngineSettings& settings, const ChopTransport& blockTransport)
{
    transport = blockTransport;
    updateEngine (madeSafe (settings), false);
}

EngineSettings RealtimeManager::madeSafe (const EngineSettings& settings) noexcept
{
    auto safe = settings;
    safe.speed = finiteOr (settings.speed, 0.0f);
    safe.pitch = finiteOr (settings.pitch, 0.0f);
    safe.stretch = finiteOr (settings.stretch, 1.0f);
    safe.maxBlockSize = std::min (settings.maxBlockSize, EngineLimits::longestBlock);
    safe.model = settings.model.readable();
    return safe;
}

bool RealtimeManager::canBuild (const EngineSettings& in) noexcept
{
    return in.sampleRate >= EngineLimits::lowestSampleRate && in.sampleRate <= EngineLimits::highestSampleRate
        && in.numChannels >= 1 && in.numChannels <= EngineLimits::maxChannels
        && in.maxBlockSize >= 1;
}

RealtimeManager::PitchAndRatio RealtimeManager::pitchAndRatioFor (const EngineSettings& in) noexcept
{
    // The ratio stays within what the backlog and the buffers are sized for; the parameter
    // ranges keep it there anyway.
    using EngineLimits::slowestRatio;
    const auto bounded = [] (float ratio) { return std::clamp (ratio, 1.0f, slowestRatio); };
    if (in.model.playbackMode == PlaybackMode::stretch)
        return { in.pitch, bounded (in.stretch > 0.5f ? 1.0f / in.stretch : slowestRatio) };
    return { in.speed + in.pitch, bounded (std::exp2 (-in.speed / 12.0f)) };
}

int32_t RealtimeManager::latencyFor (const EngineSettings& settings) noexcept
{
    const auto in = madeSafe (settings);
    if (! canBuild (in))
        return 0;
    const int32_t stretcherLatency = StftStretcher::latencyAt (in.sampleRate, pitchAndRatioFor (in).ratio);
    return stretcherLatency + (in.model.disableLimiter ? 0 : LimiterChannel::lookaheadFor (in.sampleRate));
}

BacklogLimits RealtimeManager::backlogLimitsFor (float rate) noexcept
{
    // The backlog counts its samples in 32 bits: at the highest rates it holds fewer minutes.
    const double slowest = std::exp2 (-maxSlowSemitone / 12.0);
    const auto samplesFor = [&] (int32_t minutes)
    {
        const double samples = std::trunc (static_cast<double> (rate)) * minutes * 60.0 * slowest;
        return samples > 0.0 ? static_cast<int> (std::min (samples, static_cast<double> (std::numeric_limits<int>::max()))) : 0;
    };
    return { samplesFor (minMinutes), samplesFor (maxMinutes) };
}

void RealtimeManager::publishCopies (const EngineSettings& in) noexcept
{
    published.speedSemitones.exchange (in.speed);
    published.pitchSemitones.exchange (in.pitch);
    published.stretchFactor.exchange (in.stretch);
    published.sampleRate.exchange (in.sampleRate);
    published.numChannels.exchange (in.numChannels);
    published.isSpinningDown.exchange (in.spinning);
    published.publishModel (in.model);
}

void RealtimeManager::updateEngine (const EngineSettings& in, bool mayResizeBlocks)
{
    const bool started = in.transportStarted;
    const bool forward = in.forwardRequested;

    const bool formatChanged = built && (differs (in.sampleRate, preparedSampleRate) || in.numChannels != preparedChannels);
    const bool modeChanged = built && in.model.playbackMode != currentMode;
    const bool chopChanged = built && (in.model.isReversed != currentReversed || in.model.chopLengthId != currentChopLengthId);
    const bool wasSpinning = published.isSpinningDown.load();
    const bool spinStart = built && ! wasSpinning && in.spinning;
    const bool spinStop = built && wasSpinning && ! in.spinning;
    // The spin-down engine in use never changes while a spin-down runs, nor while the varispeed
    // engine is still fading back to the live signal.
    const bool varispeedReleasing = published.activeSpindownEngine.load() == SpindownEngineKind::varispeed
                                 && varispeedSpindown.getPhase() == SpindownPhase::releasing;
    const bool spindownSwitchAllowed = ! built || (! wasSpinning && ! varispeedReleasing);

    publishCopies (in);
    if (spindownSwitchAllowed)
        published.activeSpindownEngine.exchange (in.model.spindownEngine);

    if (! canBuild (in))
    {
        // Without a usable format nothing can be built; process() passes audio until one arrives.
        standDown (PassThroughReason::unsupportedFormat);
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
        if (in.model.playbackMode == PlaybackMode::chop || in.model.isReversed)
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
    const bool pitchOrRatioChanged = differs (pitchAndRatio.semitones, published.semitones.load()) || differs (pitchAndRatio.ratio, published.ratio.load());
    if (pitchOrRatioChanged)
    {
        published.semitones.exchange (pitchAndRatio.semitones);
        published.ratio.exchange (pitchAndRatio.ratio);
    }

    const Format format { in.sampleRate, in.numChannels, in.maxBlockSize };
    // A host's prepare asks again for any memory refused before.
    const bool retryRefused = mayResizeBlocks && (published.passThroughReasons.load() & PassThroughReason::anyMemory) != 0;
    if (! built || formatChanged || retryRefused)
    {
        // A format whose memory was refused is tried again when the host prepares or the format
        // changes, not at every block on the audio thread.
        if (! mayResizeBlocks && format == refusedFormat)
            return;
        if (! allocated ([&] { build (in, pitchAndRatio); }))
        {
            refuse (format);
            return;
        }
    }
    else
    {
        if (pitchOrRatioChanged)
        {
            stretcher->setPitchAndRatio (pitchAndRatio.semitones, pitchAndRatio.ratio);
            stftSpindown.setRatio (pitchAndRatio.ratio);
        }
        if (mayResizeBlocks && in.maxBlockSize != preparedBlockSize && ! allocated ([&] { resizeBlocks (in.maxBlockSize); }))
        {
            refuse (format);
            return;
        }
        if (restart)
        {
            stretcher->reset();
            continuousPlayback.emptyBacklog();
            outputChain.resetLimiter();
            published.secondsBehindLive.exchange (0.0f);
        }
        if (modeChanged || chopChanged || restart)
        {
            // The windows and waiting re-anchors belong to the old playback. Entering Chop mode
            // (or reversed playback) re-anchors at once, so it starts from the live input.
            chopPlayback.reset();
            if (modeChanged && steady && (in.model.playbackMode == PlaybackMode::chop || in.model.isReversed))
                chopPlayback.requestReanchor();
        }
        updateSpindown (in, spinStart, spinStop, restart);
    }

    // A switch is armed against the setting of the previous update, so the first block after
    // a change already fades; the first build takes the setting as it finds it.
    outputChain.selectReverb (in.model.UseReverb, in.model.ReverbType);

    currentMode = in.model.playbackMode;
    currentReversed = in.model.isReversed;
    currentChopLengthId = in.model.chopLengthId;
    currentTempo = in.model.originalTempo;
    reduceGain = ! in.model.disableGainReduction;
    currentRatio = pitchAndRatio.ratio;
    published.maxBlockSize.exchange (preparedBlockSize);
    published.baseLatency.exchange (stretcher->latencySamples());
    published.limiterLatency.exchange (outputChain.limiterLatencySamples());
    configureChop (in, pitchAndRatio);
    built = true;
    published.isNotBuilt.exchange (false);
}

void RealtimeManager::standDown (uint32_t reasons) noexcept
{
    built = false;
    published.isNotBuilt.exchange (true);
    published.passThroughReasons.exchange (reasons);
    continuousPlayback.cancelJumpToLive();
}

// The units may be left part-built: the engine passes its input until a build succeeds.
void RealtimeManager::refuse (const Format& format) noexcept
{
    refusedFormat = format;
    standDown (PassThroughReason::engineMemory);
}

void RealtimeManager::resizeBlocks (int32_t maxBlockSize)
{
    preparedBlockSize = maxBlockSize;
    continuousPlayback.resizeBlocks (preparedBlockSize);
    outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
    // The history keeps its size: a spin in progress goes on.
    varispeedSpindown.growBlockSize (preparedBlockSize);
    stftSpindown.growBlockSize (preparedBlockSize);
}

// Everything that depends on the sample rate and the channel count. Allocates: runs in
// prepare(), and on the audio thread only when the host changes the format between blocks.
void RealtimeManager::build (const EngineSettings& in, PitchAndRatio pitchAndRatio)
{
    refusedFormat = {};
    uint32_t refusedParts = 0;
    preparedSampleRate = in.sampleRate;
    preparedChannels = in.numChannels;
    preparedBlockSize = in.maxBlockSize;

    if (stretcher == nullptr)
        stretcher = makeStretcher (stretcherSeed);
    stretcher->prepare (preparedSampleRate, preparedChannels);
    stretcher->setPitchAndRatio (pitchAndRatio.semitones, pitchAndRatio.ratio);

    // A history that cannot be allocated leaves the varispeed engine passing its blocks.
    if (! varispeedSpindown.configure (preparedSampleRate, preparedChannels, preparedBlockSize, in.model.originalTempo))
        refusedParts |= PassThroughReason::spindownHistoryMemory;
    varispeedSpindown.setLengthBars (spindownBars);
    // A spin under way when the engine builds starts afresh in the new format.
    if (in.spinning && published.activeSpindownEngine.load() == SpindownEngineKind::varispeed)
        varispeedSpindown.start();
    // Configuring ends in a reset, so a spin under way starts afresh here too. A format the
    // unit cannot use leaves it passing its blocks.
    if (! stftSpindown.configure (preparedSampleRate, preparedChannels, preparedBlockSize, in.model.originalTempo, pitchAndRatio.ratio))
        refusedParts |= PassThroughReason::spindownQueueMemory;
    stftSpindown.setLengthBars (spindownBars);

    // A backlog whose memory cannot be reserved has no room: playback then passes the input.
    if (! continuousPlayback.prepare (preparedSampleRate, preparedChannels, preparedBlockSize, backlogLimitsFor (preparedSampleRate)))
        refusedParts |= PassThroughReason::backlogMemory;
    outputChain.prepare (preparedSampleRate, preparedChannels, preparedBlockSize);
    chopPlayback.prepare (preparedSampleRate, preparedChannels);
    // A rebuild in the same format prepares nothing anew, yet it restarts playback: the limiter
    // must not release audio it delayed before.
    outputChain.resetLimiter();
    published.secondsBehindLive.exchange (0.0f);
    published.passThroughReasons.exchange (refusedParts);
}

// The window and re-anchor timing follow the stretcher's block and the latency the host was
// last told: a window boundary's audio reaches the output that much later.
void RealtimeManager::configureChop (const EngineSettings& in, PitchAndRatio pitchAndRatio) noexcept
{
    const auto timing = ChopTiming::compute ({ in.model.chopSmoothMs, in.sampleRate, stretcher->blockSamples(), pitchAndRatio.ratio,
                                               in.reportedLatency,
                                               in.model.disableLimiter ? 0 : outputChain.limiterLatencySamples(), pitchAndRatio.ratio });
    chopPlayback.configure ({ in.model.chopLengthId, in.model.originalTempo, timing });
    published.chopReanchorDelay.exchange (timing.reanchorDelay);
    published.chopReanchorKeep.exchange (timing.reanchorKeep);
    published.chopContentLag.exchange (timing.contentLag);
}

// The spin-down parameter's edges, for an engine that was not rebuilt by this update.
void RealtimeManager::updateSpindown (const EngineSettings& in, bool spinStart, bool spinStop, bool restart) noexcept
{
    if (differs (in.model.originalTempo, currentTempo))
    {
        varispeedSpindown.setTempo (in.model.originalTempo);
        stftSpindown.setTempo (in.model.originalTempo);
    }

    // The STFT engine has no release: off returns to the live signal at once, and the reset
    // unit starts its next spin with its next block.
    if (published.activeSpindownEngine.load() != SpindownEngineKind::varispeed)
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
    chopPlayback.process (piece, continuousPlayback, *stretcher, currentRatio, transport.laterBy (pieceStart, preparedSampleRate));
}

// Runs while the parameter is on, and for the varispeed engine also through its release after
// the parameter has gone off.
void RealtimeManager::spinDown (juce::AudioBuffer<float>& piece) noexcept
{
    const bool varispeedInUse = published.activeSpindownEngine.load() == SpindownEngineKind::varispeed;
    const bool releasing = varispeedInUse && varispeedSpindown.getPhase() == SpindownPhase::releasing;
    if (! published.isSpinningDown.load() && ! releasing)
        return;

    if (varispeedInUse)
        varispeedSpindown.process (piece);
    else
        stftSpindown.process (piece);
}

void RealtimeManager::finishOutput (juce::AudioBuffer<float>& piece) noexcept
{
    outputChain.process (piece, published.UseReverb.load(), published.ReverbType.load(), ! published.disableLimiter.load());
}

void RealtimeManager::publishReadouts() noexcept
{
    published.secondsBehindLive.exchange (continuousPlayback.secondsBehindLive (preparedSampleRate));
    published.segmentCountCopy.exchange (continuousPlayback.segments().count());
    published.forwardFadeRemaining.exchange (continuousPlayback.forwardFadeRemaining());
    published.pendingReanchorCount.exchange (chopPlayback.pendingReanchorCount());
    if (currentMode == PlaybackMode::chop)
        published.reverseFallbackLastBlock.exchange (0); // no chop block falls back to reverse playback
}
