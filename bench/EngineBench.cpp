// CPU cost of one second of stereo 48 kHz audio, in 512-sample blocks, through the whole
// processor (transport, gain stage, playback with its backlog, output chain with the limiter) on
// the audio thread, with the backlog's memory readied ahead as the background thread does, at
// speed 0, -5 and -12 and at stretch 0.5, against our StftStretcher alone at the same ratio
// and pitch. Then each slower setting played by turns with speed 0, a second of audio each, for
// its cost relative to speed 0 under one and the same load. After the runs, a table gives each
// cost, the processor's cost relative to the stretcher's (what the engine adds around the stretch
// itself) and relative to the processor at speed 0 (what a slower setting costs a user per
// instance), from the separate runs and from the runs by turns.
//
// Then the time to build and prepare a processor, as a host does when it loads an instance or
// changes the sample rate (the engine rebuilds its stretchers then).
//
// Then the memory that twenty minutes at -12 leave resident, against the bytes of audio the
// backlog holds at that point: the backlog's memory should follow what it holds, not what has
// passed through it.

#include "engine/StftStretcher.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"
#include "processor/PluginProcessor.h"
#include "render/FakePlayHead.h"

#include "CpuTimeReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

struct Setting
{
    const char* name;
    int32_t playbackMode;
    float speed, stretch;
};

const Setting settings[] = {
    { "speed 0", PlaybackMode::simple, 0.0f, 1.0f },
    { "speed -5", PlaybackMode::simple, -5.0f, 1.0f },
    { "speed -12", PlaybackMode::simple, -12.0f, 1.0f },
    { "stretch 0.5", PlaybackMode::stretch, 0.0f, 0.5f },
};

// One second of a bass line of plucked tones over quiet noise, different in each channel.
juce::AudioBuffer<float> oneSecondOfMusic()
{
    const int length = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> audio (channels, length);
    std::minstd_rand random (23);
    std::uniform_real_distribution<float> noise (-0.03f, 0.03f);
    constexpr double notesHz[] = { 55.0, 82.4, 73.4, 98.0 };
    const int noteLength = length / 4;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double hz = notesHz[i / noteLength] * (c == 0 ? 1.0 : 2.0);
            const double t = static_cast<double> (i % noteLength) / sampleRate;
            const double pluck = std::exp (-6.0 * t) * (std::sin (2.0 * M_PI * hz * t) + 0.3 * std::sin (6.0 * M_PI * hz * t));
            audio.setSample (c, i, static_cast<float> (0.5 * pluck) + noise (random));
        }
    return audio;
}

// Runs the audio through `process` in host-sized blocks, the last one shorter.
template <typename Process>
void inBlocks (const juce::AudioBuffer<float>& audio, juce::AudioBuffer<float>& block, Process&& process)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, audio.getNumSamples() - start);
        block.setSize (channels, length, false, false, true);
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, audio, c, start, length);
        process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

// A stereo processor prepared as a host prepares it, with the setting's parameters in place.
struct PreparedProcessor
{
    explicit PreparedProcessor (const Setting& setting) : playHead ({}, sampleRate)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        TestAccess::sharedState (processor).playbackMode.store (setting.playbackMode);
        render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (setting.speed));
        render::floatParameter (processor, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::stretch)->convertTo0to1 (setting.stretch));
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Plays the audio through the processor as a host would, block by block.
    void play (const juce::AudioBuffer<float>& audio, juce::AudioBuffer<float>& block)
    {
        inBlocks (audio, block, [this] (juce::AudioBuffer<float>& b)
        {
            processor.processBlock (b, midi);
            playHead.advance (b.getNumSamples());
        });
    }

    PluginProcessor processor;
    render::FakePlayHead playHead;
    juce::MidiBuffer midi;
};

void wholeProcessor (benchmark::State& state, const Setting& setting)
{
    const auto audio = oneSecondOfMusic();
    PreparedProcessor host (setting);
    juce::AudioBuffer<float> block (channels, blockSize);

    for (auto _ : state)
    {
        // What the plug-in's background thread does every tenth of a second; not the audio thread's cost.
        state.PauseTiming();
        TestAccess::engine (host.processor).populateMemoryAhead();
        state.ResumeTiming();
        host.play (audio, block);
    }
}

// A shared machine's load comes and goes over seconds, so two settings measured seconds apart
// can differ by half for that alone. Here the setting's processor and one at speed 0 play by
// turns, a second of audio each, and each iteration gives the ratio of their CPU times: both
// halves met the same load. The median of those ratios goes to pairedRatios.
std::map<std::string, std::vector<double>> pairedRatios;

void againstSpeedZero (benchmark::State& state, const Setting& setting)
{
    const auto audio = oneSecondOfMusic();
    PreparedProcessor slower (setting), anchor (settings[0]);
    juce::AudioBuffer<float> block (channels, blockSize);
    const auto cpuSecondsToPlay = [&] (PreparedProcessor& host)
    {
        TestAccess::engine (host.processor).populateMemoryAhead();
        const std::clock_t start = std::clock();
        host.play (audio, block);
        return static_cast<double> (std::clock() - start) / CLOCKS_PER_SEC;
    };

    std::vector<double> ratios;
    for (auto _ : state)
    {
        // Each goes first every other time, so that neither always meets the caches the other left.
        const bool anchorFirst = ratios.size() % 2 == 0;
        const double first = cpuSecondsToPlay (anchorFirst ? anchor : slower);
        const double second = cpuSecondsToPlay (anchorFirst ? slower : anchor);
        const double anchorSeconds = anchorFirst ? first : second;
        if (anchorSeconds > 0.0)
            ratios.push_back ((anchorFirst ? second : first) / anchorSeconds);
    }
    if (! ratios.empty())
    {
        const auto middle = ratios.begin() + static_cast<std::ptrdiff_t> (ratios.size() / 2);
        std::nth_element (ratios.begin(), middle, ratios.end());
        pairedRatios[setting.name].push_back (*middle);
        state.counters["ratioToSpeed0"] = *middle;
    }
}

// The stretcher as the engine configures it for the setting, with nothing around it.
void stretcherAlone (benchmark::State& state, const Setting& setting)
{
    const auto audio = oneSecondOfMusic();
    const PreparedProcessor configured (setting);
    const auto& engine = configured.processor.engine();
    StftStretcher stretcher (RealtimeManager::stretcherSeed);
    stretcher.prepare (sampleRate, channels);
    stretcher.setPitchAndRatio (engine.readouts().semitones.load(), engine.readouts().ratio.load());
    juce::AudioBuffer<float> block (channels, blockSize), output (channels, 2 * blockSize + 1);

    for (auto _ : state)
        inBlocks (audio, block, [&] (juce::AudioBuffer<float>& b) { stretcher.process (b, output); });
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
double statusBytes (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return 1024.0 * std::stod (line.substr (field.size() + 1)); // given in kB
    return 0.0;
}

// Starts the peak resident memory afresh from the current resident memory (Linux).
void resetPeakResidentMemory() { std::ofstream ("/proc/self/clear_refs") << "5"; }

void memoryAfterTwentyMinutes (benchmark::State& state)
{
    const auto& slowest = settings[2];
    const auto audio = oneSecondOfMusic();
    juce::AudioBuffer<float> block (channels, blockSize);

    for (auto _ : state)
    {
        PreparedProcessor host (slowest);
        resetPeakResidentMemory();
        const double residentBefore = statusBytes ("VmRSS");
        for (int second = 0; second < 20 * 60; ++second)
            host.play (audio, block);

        // The backlog holds the output that the input time it lags by became.
        const double heldBytes = host.processor.state().secondsBehindLive.load() * host.processor.engine().readouts().ratio.load()
                               * sampleRate * channels * sizeof (float);
        const double peakGrowth = statusBytes ("VmHWM") - residentBefore;
        state.counters["backlogMB"] = heldBytes / 1.0e6;
        state.counters["peakResidentGrowthMB"] = peakGrowth / 1.0e6;
        state.counters["growthPerBacklogByte"] = heldBytes > 0.0 ? peakGrowth / heldBytes : 0.0;
    }
}

const std::string processorPrefix = "processor/", stretcherPrefix = "stretcher/", byTurnsPrefix = "by turns with speed 0/";

void buildAndPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        PreparedProcessor host (settings[0]);
        benchmark::DoNotOptimize (&host.processor.engine());
    }
}

void printComparison (const CpuTimeReporter& reporter)
{
    const double atSpeedZero = reporter.cpuSecondsOf (processorPrefix + settings[0].name);
    std::printf ("\n| setting | processor (CPU s per s of audio) | stretcher alone | processor / stretcher | processor / processor at speed 0 | the same, played by turns |\n|---|---|---|---|---|---|\n");
    for (const auto& setting : settings)
    {
        const double processor = reporter.cpuSecondsOf (processorPrefix + setting.name);
        const double stretcher = reporter.cpuSecondsOf (stretcherPrefix + setting.name);
        auto paired = pairedRatios[setting.name];
        std::sort (paired.begin(), paired.end());
        // Speed 0 is the anchor of the runs by turns.
        const double byTurns = &setting == &settings[0] ? 1.0 : paired.empty() ? 0.0 : paired[paired.size() / 2];
        if (processor > 0.0 && stretcher > 0.0 && atSpeedZero > 0.0)
            std::printf ("| %s | %.4f | %.4f | %.2f | %.2f | %.2f |\n", setting.name, processor, stretcher, processor / stretcher, processor / atSpeedZero, byTurns);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework; // the processor's timers need a message manager
    for (const auto& setting : settings)
    {
        benchmark::RegisterBenchmark ((processorPrefix + setting.name).c_str(), wholeProcessor, setting)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((stretcherPrefix + setting.name).c_str(), stretcherAlone, setting)->Unit (benchmark::kMillisecond);
    }
    for (const auto& setting : settings)
        if (&setting != &settings[0])
            benchmark::RegisterBenchmark ((byTurnsPrefix + setting.name).c_str(), againstSpeedZero, setting)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("set-up/build and prepare a processor", buildAndPrepare)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("memory/speed -12 for 20 minutes", memoryAfterTwentyMinutes)->Iterations (1)->Unit (benchmark::kSecond);
    benchmark::Initialize (&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    printComparison (reporter);
    benchmark::Shutdown();
    return 0;
}
