/*
 * Builds a plain-text report, mostly of "label: value" lines, about the build, the machine, the
 * settings, the engine and the host's transport. buildDebugInfo owns one ReportText and hands it
 * to five functions in turn, so the order of the calls is the order of the text. Small helpers
 * above them turn flags, codes and numbers into words. Values are fetched one by one with load(),
 * not as a snapshot, so neighbouring lines can describe slightly different moments while audio is
 * running.
 */
#include "infobar/DiagnosticsReport.h"

#include "engine/RealtimeManager.h"
#include "infobar/BuildDate.h"
#include "model/ChopOptions.h"
#include "platform/SystemInfo.h"
#include "processor/PluginProcessor.h"
#include "resources/ProductName.h"
#include "services/DecimalText.h"
#include "services/HiddenText.h"
#include "services/SettingsManager.h"

#include <bit>
#include <cmath>

namespace
{
// The report's text, grown line by line.
class ReportText
{
public:
    // The header gets no line break after it, because each data line starts with its own.
    explicit ReportText (const juce::String& header) : text (header) {}

    // A data line: "\n<label>: <value>".
    void add (const char* label, const juce::String& value) { text << "\n" << label << ": " << value; }

    // Adds no line break or colon; the caller puts them into the literal. Used for headings and
    // free text.
    void append (const juce::String& literal) { text << literal; }

    // The reference is valid as long as this object; a caller that outlives it must take a copy.
    const juce::String& get() const noexcept { return text; }

private:
    juce::String text;
};

juce::String yesNo (bool value) { return value ? "Yes" : "No"; }
juce::String onOff (bool value) { return value ? "On" : "Off"; }

// juce::String's general form: at most six significant digits, exponent form when very large
// or very small.
juce::String plainNumber (double value) { return juce::String (value); }

// The 64-bit parameter lets narrower counters widen without loss.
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
        // These three give the same text as the default, which also catches wrapper types that
        // JUCE may add.
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_Unity:
        default:                                           return "Unknown Format";
    }
}

// Describes the first input bus alone, while the channel count tested first is the total over the
// input buses. Without input channels the bus is not queried at all, as it may not exist.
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
    // All exponent bits and the top fraction bit are set, which is a quiet NaN in IEEE 754.
    // bit_cast takes over the bits without any arithmetic that the optimiser could reason about.
    volatile float quietNaN = std::bit_cast<float> (0x7FC00000u);
    // A single volatile read, so the three tests below judge the same value.
    const float x = quietNaN;
    // Under IEEE rules all three answers are Yes. A No means the compiler assumed that NaN does
    // not occur, so checks written in that form cannot be relied on in this build.
    return "isnan " + yesNo (std::isnan (x)) + ", !isfinite " + yesNo (! std::isfinite (x)) + ", x != x " + yesNo (x != x);
}

// An unknown type gives an empty name, which the Reverb line then shows as "On ()".
juce::String reverbTypeName (int32_t type)
{
    if (type == ReverbKind::serial)
        return "Serial";
    if (type == ReverbKind::parallel)
        return "Parallel";
    return {};
}

// "Simple" is also the answer for values that match neither named mode.
juce::String playbackModeName (int32_t mode)
{
    if (mode == PlaybackMode::stretch)
        return "Stretch";
    if (mode == PlaybackMode::chop)
        return "Chop";
    return "Simple";
}

// The numbers are the codes the engine stores in chopGridSource. If they are renumbered there,
// this switch must follow; a code outside 0 to 3 reads as free running.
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

// A two-way choice: whatever is not `original` is called Varispeed. A third engine kind would need
// a branch here and in spindownPhaseText and spindownRate, which take whatever is not varispeed
// for STFT.
juce::String spindownEngineName (int32_t engine)
{
    return engine == SpindownEngineKind::original ? "STFT" : "Varispeed";
}

// Takes an unsigned phase, so a negative code cast by the caller becomes a large number and reads
// "Unknown".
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

// A plain function, so `value` is loaded and formatted even when `reported` is false; the flag
// only decides which text is shown.
juce::String reportedOr (bool reported, const juce::String& value) { return reported ? value : juce::String ("not reported"); }

void addBuildAndMachine (ReportText& report, const PluginProcessor& processor)
{
    // Relative wording; the raw texts it was derived from follow further down as Build Date and
    // Build Time, so the two can be compared.
    report.add ("Built", getRelativeBuildDate());
    report.add ("Application", productName);
    report.add ("Version", HiddenText::pluginVersion());
    report.add ("Format", pluginFormatName (processor.wrapperType));
    report.add ("OS", juce::SystemStats::getOperatingSystemName());
    report.add ("DAW", juce::PluginHostType().getHostDescription());
    report.add ("Channel Layout", channelLayoutName (processor));
    report.add ("Sample Rate", plainNumber (processor.state().sampleRate.load()));
    report.add ("Prepare To Play Samples Per Block", juce::String (processor.state().preparedBlockSize.load()));
    report.add ("Current Samples In Block", juce::String (processor.state().currentBlockSize.load()));
    report.add ("Max Samples Per Block", juce::String (processor.state().maxBlockSize.load()));
    // Totals over all buses, so they can exceed the channels named in the Channel Layout line,
    // which covers one bus.
    report.add ("Input Channels", juce::String (processor.getTotalNumInputChannels()));
    report.add ("Output Channels", juce::String (processor.getTotalNumOutputChannels()));
    report.add ("Processor", juce::SystemStats::getCpuVendor());
    // Fixed text, not a measurement; a build for another word size has to change it.
    report.add ("Architecture", "64");
    // Shifting by 20 bits divides by 1048576: 17179869184 bytes give 16384 MB. The remainder is
    // dropped.
    report.add ("RAM", juce::String (static_cast<juce::int64> (SystemInfo::installedMemoryBytes() >> 20)) + " MB");
    // JUCE's version text starts with its own name, which would repeat the label.
    report.add ("JUCE", juce::SystemStats::getJUCEVersion().replace ("JUCE ", ""));
    // The standard's value of the macro, for example 202002 for C++20.
    report.add ("C++ Standard", juce::String (static_cast<juce::int64> (__cplusplus)));
#if defined(NDEBUG)
    // NDEBUG is what switches assert off, so this line tells about assertions and not about the
    // optimisation level.
    report.add ("Build Type", "Release");
#else
    report.add ("Build Type", "Debug");
#endif
#if defined(__FAST_MATH__)
    // GCC and Clang define this macro for -ffast-math as a whole. Single options such as
    // -ffinite-math-only do not set it, so the NaN line below can show an effect while this one
    // says No.
    report.add ("Fast Math", "Yes");
#else
    report.add ("Fast Math", "No");
#endif
    report.add ("NaN Detected", nanSelfTest());
    report.add ("Build Date", buildDateText);
    report.add ("Build Time", buildTimeText);
    // The temporary manager lives until the end of this statement, long enough for its value to be
    // copied into the report.
    report.add ("Instance", SettingsManager().getValue (HiddenText::instanceIdKey()));
    report.add ("Product", HiddenText::productId());
    report.add ("Buy Page UTM Source", HiddenText::utmSource());
    report.add ("Buy Page UTM Medium", HiddenText::utmMedium());
}

// Each spin-down line looks at the engine's state anew, as every other line does.
bool varispeedSpindownShows (const RealtimeManager& engine)
{
    // True only when the engine is built and varispeed is the active kind; isNotBuilt is checked
    // first, so the kind is not consulted before there is an engine.
    return ! engine.readouts().isNotBuilt.load() && engine.readouts().activeSpindownEngine.load() == SpindownEngineKind::varispeed;
}

// "Not Built" takes precedence over the engine kind. The phase itself comes from the varispeed
// spin-down, so with the other engine the line names that engine instead of showing a phase that
// does not apply.
juce::String spindownPhaseText (const RealtimeManager& engine)
{
    if (engine.readouts().isNotBuilt.load())
        return "Not Built";
    if (engine.readouts().activeSpindownEngine.load() != SpindownEngineKind::varispeed)
        return "STFT engine";
    return spindownPhaseName (static_cast<uint32_t> (engine.getVarispeedSpindown().phaseCopy.load()));
}

// Reads the rate from whichever spin-down is active, and gives 1.0 while the engine is not built.
double spindownRate (const RealtimeManager& engine)
{
    if (engine.readouts().isNotBuilt.load())
        return 1.0;
    if (engine.readouts().activeSpindownEngine.load() != SpindownEngineKind::varispeed)
        return engine.getStftSpindown().rate.load();
    return engine.getVarispeedSpindown().rateCopy.load();
}

void addSettings (ReportText& report, const PluginProcessor& processor)
{
    const auto& engine = processor.engine();
    // A reference and not a copy, so each load() below sees the current value. Its lag, history
    // and block counters are shown only when varispeedSpindownShows agrees.
    const auto& varispeed = engine.getVarispeedSpindown();

    // The first four settings come from the host's parameters; most of the later ones come from
    // the processor's state.
    report.add ("SpeedSemitone", plainNumber (processor.hostParameters().value (HostParameter::speed)));
    report.add ("PitchSemitone", plainNumber (processor.hostParameters().value (HostParameter::pitch)));
    report.add ("StretchFactor", plainNumber (processor.hostParameters().value (HostParameter::stretch)));
    report.add ("Spindown", onOff (processor.hostParameters().valueAs<bool> (HostParameter::spindown)));
    // This is the kind held in the processor's state, and the next line is the kind the engine
    // says it is running. They are separate values and can differ.
    report.add ("Spindown Engine", spindownEngineName (processor.state().spindownEngine.load()));
    report.add ("Spindown Engine Active", spindownEngineName (engine.readouts().activeSpindownEngine.load()));
    report.add ("Spindown Phase", spindownPhaseText (engine));
    report.add ("Spindown Rate", formatFixedDecimalsOrPlain (spindownRate (engine), 4));
    // A 0 here and in the next two lines can be a real reading or mean that varispeed is not
    // active; the Spindown Phase line tells the two apart.
    report.add ("Spindown Lag", samples (varispeedSpindownShows (engine) ? varispeed.lagCopy.load() : 0));
    report.add ("Spindown History Capacity", samples (varispeedSpindownShows (engine) ? varispeed.historyCapacity.load() : 0));
    report.add ("Spindown Oversized Blocks", juce::String (varispeedSpindownShows (engine) ? varispeed.oversizedBlocks.load() : 0));
    // The type is printed even when the reverb is off, as in "Off (Serial)".
    report.add ("Reverb", onOff (processor.state().UseReverb.load()) + " (" + reverbTypeName (processor.state().ReverbType.load()) + ")");
    // The flags here and in the next line say "disable", so true prints as "Disabled".
    report.add ("Gain Reduction", processor.state().disableGainReduction.load() ? "Disabled" : "Enabled");
    report.add ("Hard Limiter", processor.state().disableLimiter.load() ? "Disabled" : "Enabled");
    report.add ("Original Key", juce::String (processor.state().originalKey.load()));
    report.add ("Original Tempo", plainNumber (processor.state().originalTempo.load()));
    report.add ("Preset", processor.state().presetName.load() + " (Dirty: " + yesNo (processor.state().isPresetDirty.load()) + ")");
    report.add ("Playback Mode", playbackModeName (processor.state().playbackMode.load()));
    report.add ("Reverse", onOff (processor.state().isReversed.load()));
    // Fixed text that does not depend on the Reverse line above it.
    report.add ("Reverse Feature", "Disabled");
    report.add ("Chop Length", chopLengthOption (processor.state().chopLengthId.load()).name);

    // Loaded once, so that the number and the option name in the line below belong to the same
    // value.
    const auto smoothMs = processor.state().chopSmoothMs.load();
    // The number is the stored setting; the name is that of the nearest option, so a value between
    // two options still gets a name.
    report.add ("Chop Smooth", formatFixedDecimalsOrPlain (smoothMs, 2) + " ms (" + findNearestChopSmoothOption (smoothMs).name + ")");
}

void addEngineState (ReportText& report, const PluginProcessor& processor)
{
    const auto& engine = processor.engine();
    const auto& chop = engine.getChopPlayback();

    report.add ("Chop Grid Source", chopGridSourceName (chop.chopGridSource.load()));
    // Shown with one decimal, which samples() cannot do because it takes whole numbers.
    report.add ("Chop Live Window", formatFixedDecimalsOrPlain (chop.chopLiveWindow.load(), 1) + " samples");
    report.add ("Chop Crossfade", samples (chop.chopCrossfade.load()));
    report.add ("Chop Reanchor Delay", samples (engine.readouts().chopReanchorDelay.load()));
    report.add ("Chop Reanchor Keep", samples (engine.readouts().chopReanchorKeep.load()));
    report.add ("Chop Content Lag", samples (engine.readouts().chopContentLag.load()));
    // A number of reanchors and not a length, hence no "samples" after it.
    report.add ("Chop Pending Reanchors", juce::String (engine.readouts().pendingReanchorCount.load()));
    report.add ("Reverse Fallback Last Block", samples (engine.readouts().reverseFallbackLastBlock.load()));

    // The engine keeps no copy of the live input: its capture buffer holds no samples.
    constexpr int32_t captureCapacity = 0;
    const double engineRate = engine.readouts().sampleRate.load();
    // Dividing by a rate of 0 would make this NaN, so 0.0 is used until the engine has a rate. The
    // double divisor keeps fractions if the capacity is ever set: 24000 samples at 48000 would be
    // 0.5 seconds.
    const auto captureSeconds = engineRate > 0.0 ? captureCapacity / engineRate : 0.0;
    report.add ("Capture Buffer Capacity", formatFixedDecimalsOrPlain (captureSeconds, 1) + " seconds");

    report.add ("Reported Latency", samples (processor.getLatencySamples()));
    report.add ("Forward Fade Remaining", samples (engine.readouts().forwardFadeRemaining.load()));
    report.add ("Seconds Behind Live", formatFixedDecimalsOrPlain (processor.state().secondsBehindLive.load(), 2) + " seconds");
    report.add ("Backlog Segments", juce::String (engine.readouts().segmentCountCopy.load()));
}

void addHostTransport (ReportText& report, const PluginProcessor& processor)
{
    // Unlike the lines below, this one keeps its number when the host reports none and adds a
    // remark. plainNumber keeps six significant digits, so 2880000 prints as 2.88e+06.
    report.add ("Host Sample Position", plainNumber (processor.state().hostSamplePosition.load())
                                           + (processor.state().hasHostSamplePosition.load() ? "" : " (free running, host reports none)"));
    // The flag and the position are two separate loads; the position counts only if the flag is
    // set.
    report.add ("Host Quarter Note Position",
               reportedOr (processor.state().hasHostPpqPosition.load(), formatFixedDecimalsOrPlain (processor.state().hostPpqPosition.load(), 6)));
    report.add ("Host Bar Start Quarter Note",
               reportedOr (processor.state().hasHostBarStartPpq.load(), formatFixedDecimalsOrPlain (processor.state().hostBarStartPpq.load(), 6)));
    report.add ("Host Bar Count", reportedOr (processor.state().hasHostBarCount.load(), plainNumber (processor.state().hostBarCount.load())));
    report.add ("Host Tempo", reportedOr (processor.state().hasHostBpm.load(), formatFixedDecimalsOrPlain (processor.state().hostBpm.load(), 3)));
    // Printed without a "not reported" form: no flag is consulted for the time signature.
    report.add ("Host Time Signature", juce::String (processor.state().hostTimeSignatureNumerator.load()) + "/"
                                          + juce::String (processor.state().hostTimeSignatureDenominator.load()));
    report.add ("Host Last Jump", plainNumber (processor.state().hostLastJumpSamples.load()) + " samples");
}

// One line for each part of the engine that passes its input through, and why.
juce::String passThroughText (uint32_t reasons)
{
    // The order of this table is the order of the lines in the report. A new reason needs an entry
    // here, or it leaves no trace in the text.
    const std::pair<uint32_t, const char*> lines[] {
        { PassThroughReason::unsupportedFormat, "The engine passes audio through: it does not play the host's format." },
        { PassThroughReason::engineMemory, "The engine passes audio through: the memory it needs for the host's format was refused." },
        { PassThroughReason::backlogMemory, "Slowed playback passes audio through: the memory for the backlog was refused." },
        { PassThroughReason::spindownQueueMemory, "The STFT spin-down passes audio through: the memory for its queue was refused." },
        { PassThroughReason::spindownHistoryMemory, "The varispeed spin-down passes audio through: the memory for its history was refused." },
    };
    juce::StringArray text;
    // `reasons` is a bit mask, so several lines can appear at once: with two of the bits set, two
    // sentences come out. With none set the result is empty.
    for (const auto& [reason, line] : lines)
        if ((reasons & reason) != 0)
            text.add (line);
    return text.joinIntoString ("\n");
}

// Takes the engine alone. The Sample Rate line here is the engine's own, while the one under the
// Processor heading comes from the processor's state, so a mismatch between them shows up.
void addManager (ReportText& report, const RealtimeManager& engine)
{
    report.append ("\n-- Manager --");
    report.add ("Sample Rate", plainNumber (engine.readouts().sampleRate.load()));
    report.add ("Message Thread Queue Pending", "0"); // the engine hands no work to the message thread
    report.add ("Num Channels (Input)", juce::String (engine.readouts().numChannels.load()));
    report.add ("minMinutes", juce::String (RealtimeManager::minMinutes));
    report.add ("maxMinutes", juce::String (RealtimeManager::maxMinutes));
    report.add ("maxSlowSemitone", juce::String (RealtimeManager::maxSlowSemitone));
    // Same form as a line made by add, with the break and the colon written out.
    report.append ("\nReverb: " + onOff (engine.readouts().UseReverb.load()));
    report.append ("\nIs Spinning Down: " + onOff (engine.readouts().isSpinningDown.load()));

    report.append ("\n\n-- Debug Log --\n");
    // Joined without a separator: the log comes first and has to bring its own line end if
    // pass-through sentences are to start on a new line.
    const auto log = engine.debugLog + passThroughText (engine.readouts().passThroughReasons.load());
    // The fallback appears only when the log and the pass-through text are both empty.
    report.append (log.isNotEmpty() ? log : juce::String ("No log data available."));
}
} // namespace

juce::String buildDebugInfo (const PluginProcessor& processor)
{
    // This heading covers the lines of the next four calls, since addManager is the one that
    // appends headings of its own.
    ReportText report ("Debug Info: \n\n-- Processor --");
    addBuildAndMachine (report, processor);
    addSettings (report, processor);
    addEngineState (report, processor);
    addHostTransport (report, processor);
    addManager (report, processor.engine());
    // Returned by value, so the text is copied out before `report` is destroyed.
    return report.get();
}
