#include "infobar/DiagnosticsReport.h"

#include "infobar/BuildDate.h"
#include "platform/SystemInfo.h"
#include "processor/PluginProcessor.h"
#include "resources/ProductName.h"
#include "model/ChopOptions.h"
#include "services/DecimalText.h"
#include "services/HiddenText.h"
#include "services/SettingsManager.h"

#include <bit>
#include <cmath>

namespace
{
// Appends "\n<label>: <value>" lines.
class ReportLines
{
public:
    explicit ReportLines (juce::String& textToExtend) : text (textToExtend) {}

    void add (const char* label, const juce::String& value) { text << "\n" << label << ": " << value; }

private:
    juce::String& text;
};

juce::String yesNo (bool value) { return value ? "Yes" : "No"; }
juce::String onOff (bool value) { return value ? "On" : "Off"; }

// juce::String's general form: at most six significant digits, exponent form when very large
// or very small.
juce::String plainNumber (double value) { return juce::String (value); }

juce::String samples (juce::int64 count) { return juce::String (count) + " samples"; }

juce::String pluginFormatName (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST:        return "VST";
        case juce::AudioProcessor::wrapperType_VST3:       return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit:  return "AU";
        case juce::AudioProcessor::wrapperType_AAX:        return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
        case juce::AudioProcessor::wrapperType_LV2:        return "LV2";
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        default:                                           return "Unknown Format";
    }
}

juce::String channelLayoutName (const PluginProcessor& processor)
{
    if (processor.getTotalNumInputChannels() < 1)
        return "Unknown Channel Layout";
    return processor.getChannelLayoutOfBus (true, 0).getDescription();
}

// How this build treats NaN: a quiet NaN behind a volatile, so the tests happen at run time
// (a fast-math build may fold them away).
juce::String nanSelfTest()
{
    volatile float quietNaN = std::bit_cast<float> (0x7FC00000u);
    const float x = quietNaN;
    return "isnan " + yesNo (std::isnan (x)) + ", !isfinite " + yesNo (! std::isfinite (x)) + ", x != x " + yesNo (x != x);
}

juce::String reverbTypeName (int32_t type)
{
    if (type == 1)
        return "Serial";
    if (type == 2)
        return "Parallel";
    return {};
}

juce::String playbackModeName (int32_t mode)
{
    if (mode == 5)
        return "Stretch";
    if (mode == 4)
        return "Chop";
    return "Simple";
}

juce::String chopGridSourceName (int32_t source)
{
    switch (source)
    {
        case 0:  return "Host bar grid";
        case 1:  return "Host quarter notes, bar start derived";
        case 2:  return "Sample grid at host tempo";
        case 3:  return "Sample grid at plugin tempo";
        default: return "Free running (host reports no position)";
    }
}

juce::String spindownPhaseName (uint32_t phase)
{
    switch (phase)
    {
        case 0:  return "Idle";
        case 1:  return "Spinning";
        case 2:  return "Finished";
        case 3:  return "Releasing";
        default: return "Unknown";
    }
}

juce::String reportedOr (bool reported, const juce::String& value) { return reported ? value : juce::String ("not reported"); }

void addBuildAndMachine (ReportLines& lines, const PluginProcessor& processor)
{
    lines.add ("Built", getRelativeBuildDate());
    lines.add ("Application", productName);
    lines.add ("Version", HiddenText::pluginVersion());
    lines.add ("Format", pluginFormatName (processor.wrapperType));
    lines.add ("OS", juce::SystemStats::getOperatingSystemName());
    lines.add ("DAW", juce::PluginHostType().getHostDescription());
    lines.add ("Channel Layout", channelLayoutName (processor));
    lines.add ("Sample Rate", plainNumber (processor.sampleRate.load()));
    lines.add ("Prepare To Play Samples Per Block", juce::String (processor.preparedBlockSize.load()));
    lines.add ("Current Samples In Block", juce::String (processor.currentBlockSize.load()));
    lines.add ("Max Samples Per Block", juce::String (processor.maxBlockSize.load()));
    lines.add ("Input Channels", juce::String (processor.getTotalNumInputChannels()));
    lines.add ("Output Channels", juce::String (processor.getTotalNumOutputChannels()));
    lines.add ("Processor", juce::SystemStats::getCpuVendor());
    lines.add ("Architecture", "64");
    lines.add ("RAM", juce::String (static_cast<juce::int64> (SystemInfo::installedMemoryBytes() >> 20)) + " MB");
    lines.add ("JUCE", juce::SystemStats::getJUCEVersion().replace ("JUCE ", ""));
    lines.add ("C++ Standard", juce::String (static_cast<juce::int64> (__cplusplus)));
#if defined(NDEBUG)
    lines.add ("Build Type", "Release");
#else
    lines.add ("Build Type", "Debug");
#endif
#if defined(__FAST_MATH__)
    lines.add ("Fast Math", "Yes");
#else
    lines.add ("Fast Math", "No");
#endif
    lines.add ("NaN Detected", nanSelfTest());
    lines.add ("Build Date", buildDateText);
    lines.add ("Build Time", buildTimeText);
    lines.add ("Instance", SettingsManager().getValue (HiddenText::instanceIdKey()));
    lines.add ("Product", HiddenText::productId());
    lines.add ("Buy Page UTM Source", HiddenText::utmSource());
    lines.add ("Buy Page UTM Medium", HiddenText::utmMedium());
}

// Lines 34 to 38 each look at the engine's state anew, as the other lines do.
bool varispeedSpindownShows (const RealtimeManager& engine)
{
    return ! engine.readouts().isNotBuilt.load() && engine.readouts().activeSpindownEngine.load() == 0;
}

juce::String spindownPhaseText (const RealtimeManager& engine)
{
    if (engine.readouts().isNotBuilt.load())
        return "Not Built";
    if (engine.readouts().activeSpindownEngine.load() != 0)
        return "STFT engine";
    return spindownPhaseName (static_cast<uint32_t> (engine.getVarispeedSpindown().phaseCopy.load()));
}

double spindownRate (const RealtimeManager& engine)
{
    if (engine.readouts().isNotBuilt.load())
        return 1.0;
    if (engine.readouts().activeSpindownEngine.load() != 0)
        return engine.getStftSpindown().rate.load();
    return engine.getVarispeedSpindown().rateCopy.load();
}

void addSettings (ReportLines& lines, const PluginProcessor& processor)
{
    const auto& engine = *processor.realtimeManager;
    const auto& varispeed = engine.getVarispeedSpindown();

    lines.add ("SpeedSemitone", plainNumber (processor.speedParameter->get()));
    lines.add ("PitchSemitone", plainNumber (processor.pitchParameter->get()));
    lines.add ("StretchFactor", plainNumber (processor.stretchParameter->get()));
    lines.add ("Spindown", onOff (processor.spindownParameter->get()));
    lines.add ("Spindown Engine", processor.spindownEngine.load() == 1 ? "STFT" : "Varispeed");
    lines.add ("Spindown Engine Active", engine.readouts().activeSpindownEngine.load() == 1 ? "STFT" : "Varispeed");
    lines.add ("Spindown Phase", spindownPhaseText (engine));
    lines.add ("Spindown Rate", formatFixedDecimalsOrPlain (spindownRate (engine), 4));
    lines.add ("Spindown Lag", samples (varispeedSpindownShows (engine) ? varispeed.lagCopy.load() : 0));
    lines.add ("Spindown History Capacity", samples (varispeedSpindownShows (engine) ? varispeed.historyCapacity.load() : 0));
    lines.add ("Spindown Oversized Blocks", juce::String (varispeedSpindownShows (engine) ? varispeed.oversizedBlocks.load() : 0));
    lines.add ("Reverb", onOff (processor.UseReverb.load()) + " (" + reverbTypeName (processor.ReverbType.load()) + ")");
    lines.add ("Gain Reduction", processor.disableGainReduction.load() ? "Disabled" : "Enabled");
    lines.add ("Hard Limiter", processor.disableLimiter.load() ? "Disabled" : "Enabled");
    lines.add ("Original Key", juce::String (processor.originalKey.load()));
    lines.add ("Original Tempo", plainNumber (processor.originalTempo.load()));
    lines.add ("Preset", processor.presetName.load() + " (Dirty: " + yesNo (processor.isPresetDirty.load()) + ")");
    lines.add ("Playback Mode", playbackModeName (processor.playbackMode.load()));
    lines.add ("Reverse", onOff (processor.isReversed.load()));
    lines.add ("Reverse Feature", "Disabled");
    lines.add ("Chop Length", chopLengthOption (processor.chopLengthId.load()).name);

    const auto smoothMs = processor.chopSmoothMs.load();
    lines.add ("Chop Smooth", formatFixedDecimalsOrPlain (smoothMs, 2) + " ms (" + findNearestChopSmoothOption (smoothMs).name + ")");
}

void addEngineState (ReportLines& lines, const PluginProcessor& processor)
{
    const auto& engine = *processor.realtimeManager;
    const auto& chop = engine.getChopPlayback();

    lines.add ("Chop Grid Source", chopGridSourceName (chop.chopGridSource.load()));
    lines.add ("Chop Live Window", formatFixedDecimalsOrPlain (chop.chopLiveWindow.load(), 1) + " samples");
    lines.add ("Chop Crossfade", samples (chop.chopCrossfade.load()));
    lines.add ("Chop Reanchor Delay", samples (engine.readouts().chopReanchorDelay.load()));
    lines.add ("Chop Reanchor Keep", samples (engine.readouts().chopReanchorKeep.load()));
    lines.add ("Chop Content Lag", samples (engine.readouts().chopContentLag.load()));
    lines.add ("Chop Pending Reanchors", juce::String (engine.readouts().pendingReanchorCount.load()));
    lines.add ("Reverse Fallback Last Block", samples (engine.readouts().reverseFallbackLastBlock.load()));

    // The engine keeps no copy of the live input: its capture buffer holds no samples.
    constexpr int32_t captureCapacity = 0;
    const double engineRate = engine.readouts().sampleRate.load();
    const auto captureSeconds = engineRate > 0.0 ? captureCapacity / engineRate : 0.0;
    lines.add ("Capture Buffer Capacity", formatFixedDecimalsOrPlain (captureSeconds, 1) + " seconds");

    lines.add ("Reported Latency", samples (processor.getLatencySamples()));
    lines.add ("Forward Fade Remaining", samples (engine.readouts().forwardFadeRemaining.load()));
    lines.add ("Seconds Behind Live", formatFixedDecimalsOrPlain (processor.secondsBehindLive.load(), 2) + " seconds");
    lines.add ("Backlog Segments", juce::String (engine.readouts().segmentCountCopy.load()));
}

void addHostTransport (ReportLines& lines, const PluginProcessor& processor)
{
    lines.add ("Host Sample Position", plainNumber (processor.hostSamplePosition.load())
                                           + (processor.hasHostSamplePosition.load() ? "" : " (free running, host reports none)"));
    lines.add ("Host Quarter Note Position",
               reportedOr (processor.hasHostPpqPosition.load(), formatFixedDecimalsOrPlain (processor.hostPpqPosition.load(), 6)));
    lines.add ("Host Bar Start Quarter Note",
               reportedOr (processor.hasHostBarStartPpq.load(), formatFixedDecimalsOrPlain (processor.hostBarStartPpq.load(), 6)));
    lines.add ("Host Bar Count", reportedOr (processor.hasHostBarCount.load(), plainNumber (processor.hostBarCount.load())));
    lines.add ("Host Tempo", reportedOr (processor.hasHostBpm.load(), formatFixedDecimalsOrPlain (processor.hostBpm.load(), 3)));
    lines.add ("Host Time Signature", juce::String (processor.hostTimeSignatureNumerator.load()) + "/"
                                          + juce::String (processor.hostTimeSignatureDenominator.load()));
    lines.add ("Host Last Jump", plainNumber (processor.hostLastJumpSamples.load()) + " samples");
}

void addManager (ReportLines& lines, juce::String& text, const RealtimeManager& engine)
{
    text << "\n-- Manager --";
    lines.add ("Sample Rate", plainNumber (engine.readouts().sampleRate.load()));
    lines.add ("Message Thread Queue Pending", "0"); // the engine hands no work to the message thread
    lines.add ("Num Channels (Input)", juce::String (engine.readouts().numChannels.load()));
    lines.add ("minMinutes", juce::String (RealtimeManager::minMinutes));
    lines.add ("maxMinutes", juce::String (RealtimeManager::maxMinutes));
    lines.add ("maxSlowSemitone", juce::String (RealtimeManager::maxSlowSemitone));
    text << "\nReverb: " << onOff (engine.readouts().UseReverb.load());
    text << "\nIs Spinning Down: " << onOff (engine.readouts().isSpinningDown.load());

    text << "\n\n-- Debug Log --\n";
    text << (engine.debugLog.isNotEmpty() ? engine.debugLog : juce::String ("No log data available."));
}
} // namespace

juce::String buildDebugInfo (const PluginProcessor& processor)
{
    juce::String text ("Debug Info: \n\n-- Processor --");
    ReportLines lines (text);
    addBuildAndMachine (lines, processor);
    addSettings (lines, processor);
    addEngineState (lines, processor);
    addHostTransport (lines, processor);
    addManager (lines, text, *processor.realtimeManager);
    return text;
}
