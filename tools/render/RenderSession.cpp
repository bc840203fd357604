/*
 * Runs a WAV file through the plug-in offline and reports how the render went. runRenderCommand()
 * reads and resamples the file, restores any saved state, then lets a RenderSession prepare the
 * processor and push the audio through it before the output and state are written. prepare() must
 * succeed before run(), because it creates the transport that run() moves and sets the rate that
 * turns seconds into samples. Each stage returns early on failure, so the later ones do not run.
 */
#include "render/RenderSession.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace render
{
// Keeps only a reference to the processor, which must outlive the session's use of it; the options
// are the session's own copy.
RenderSession::RenderSession (juce::AudioProcessor& processorToDrive, RenderOptions renderOptions)
    : processor (processorToDrive), options (std::move (renderOptions))
{
}

bool RenderSession::prepare (int numChannels, double sampleRate, juce::String& error)
{
    // The layout is settled before prepareToPlay(), so the processor prepares for the channel
    // count it will receive. Input and output get the same set.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (numChannels < 1 || ! processor.setBusesLayout (layout))
    {
        error = "the plug-in does not accept " + juce::String (numChannels) + " channels";
        return false;
    }

    rate = sampleRate;
    // The play head is in place, at its start position, before prepareToPlay(), so the processor
    // can already query it there.
    transport = std::make_unique<FakePlayHead> (options.transport, rate);
    transport->setSamplePosition (options.startSample);
    processor.setPlayHead (transport.get());
    processor.setRateAndBufferSizeDetails (rate, options.blockSize);
    processor.prepareToPlay (rate, options.blockSize);
    return true;
}

void RenderSession::applyParameterChange (const ParameterChange& change)
{
    // The value arrives in the parameter's own units, while the host call expects 0 to 1, hence
    // the conversion. An ID that matches no parameter changes nothing.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == change.parameterId)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (change.value));
}

// Lets the processor's message-thread work (timers, posted calls) run, as a host's idle loop would.
void RenderSession::settleMessages()
{
    // The dispatch loop may run only on the message thread, so this does nothing when there is no
    // message manager or the caller is on another thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        mm->runDispatchLoopUntil (30);
}

RenderResult RenderSession::run (const juce::AudioBuffer<float>& input)
{
    RenderResult result;
    const int numChannels = input.getNumChannels();
    const int totalSamples = input.getNumSamples();
    result.output.setSize (numChannels, totalSamples);

    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    size_t nextParameter = 0, nextTransport = 0;
    // Times count from the first input sample, not from options.startSample. At 48000 Hz, 1 s is
    // sample 48000; with blocks of 512 the change waits for the block at 48128, as the one at
    // 47616 starts too early.
    const auto sampleOf = [this] (double seconds) { return static_cast<int64_t> (std::llround (seconds * rate)); };

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    for (int start = 0; start < totalSamples; start += options.blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
        const int length = std::min (options.blockSize, totalSamples - start);
        while (nextParameter < options.parameterChanges.size() && sampleOf (options.parameterChanges[nextParameter].atSeconds) <= start)
            applyParameterChange (options.parameterChanges[nextParameter++]);
        while (nextTransport < options.transportChanges.size() && sampleOf (options.transportChanges[nextTransport].atSeconds) <= start)
            transport->setPlaying (options.transportChanges[nextTransport++].playing);

        // The final flag keeps the existing allocation, so the short last block costs no new
        // memory. Old contents may be lost, as the copy below overwrites every sample.
        block.setSize (numChannels, length, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            result.output.copyFrom (ch, start, block, ch, 0, length);
        // Advancing only after processBlock() lets the processor read the position of the block's
        // first sample.
        transport->advance (length);
    }
    const double elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;

    // Runs after the clock has been read, so the wait does not lower the real-time factor, and
    // before the latency is read, so updates made on the message thread are included.
    settleMessages();
    result.reportedLatency = processor.getLatencySamples();
    if (auto* lowtide = dynamic_cast<PluginProcessor*> (&processor))
        result.secondsBehindLive = lowtide->state().secondsBehindLive.load();
    // Ten seconds of audio rendered in half a second give 20. The guard avoids dividing by zero
    // when the clock shows no elapsed time.
    result.realTimeFactor = elapsedSeconds > 0.0 ? (totalSamples / rate) / elapsedSeconds : 0.0;
    return result;
}

namespace
{
    juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& source, double fromRate, double toRate)
    {
        if (std::abs (fromRate - toRate) < 0.01)
            return source;
        // The ratio is input samples consumed per output sample. From 44100 to 48000 Hz it is
        // 0.91875, so 44100 samples become 48000; rounding up keeps the tail.
        const double ratio = fromRate / toRate;
        const int length = static_cast<int> (std::ceil (source.getNumSamples() / ratio));
        juce::AudioBuffer<float> result (source.getNumChannels(), length);
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
        {
            // Each channel needs its own interpolator, since it carries the history of the samples
            // it has read.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, source.getReadPointer (ch), result.getWritePointer (ch), length, source.getNumSamples(), 0);
        }
        return result;
    }

    bool readWav (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        // Buffers are sized with int, so a longer file is refused before its length is narrowed.
        if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
            return false;
        buffer.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        sampleRate = reader->sampleRate;
        return reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        // An output stream on an existing file starts at its end, so the old file must go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                             static_cast<unsigned int> (buffer.getNumChannels()), 32, {}, 0));
        if (writer == nullptr)
            return false;
        // Released only once a writer exists; until then the unique_ptr still frees the stream on
        // the early return.
        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
} // namespace

CommandOutcome runRenderCommand (const RenderOptions& options)
{
    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (! readWav (options.input, input, fileRate))
        return { false, "cannot read WAV file " + options.input.getFullPathName() };

    const double rate = options.sampleRate > 0.0 ? options.sampleRate : fileRate;
    input = resample (input, fileRate, rate);

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    // A default File means the option was not given. The state is restored before the session
    // starts, so parameter changes at 0 s act on top of it.
    if (options.stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! options.stateIn.loadFileAsData (state))
            return { false, "cannot read state file " + options.stateIn.getFullPathName() };
        processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    RenderSession session (*processor, options);
    juce::String error;
    if (! session.prepare (input.getNumChannels(), rate, error))
        return { false, error };
    const auto result = session.run (input);

    if (! writeWav (options.output, result.output, rate))
        return { false, "cannot write WAV file " + options.output.getFullPathName() };

    if (options.stateOut != juce::File())
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        if (! options.stateOut.replaceWithData (state.getData(), state.getSize()))
            return { false, "cannot write state file " + options.stateOut.getFullPathName() };
    }

    auto summary = std::make_unique<juce::DynamicObject>();
    summary->setProperty ("reportedLatency", result.reportedLatency);
    summary->setProperty ("secondsBehindLive", result.secondsBehindLive);
    summary->setProperty ("samples", result.output.getNumSamples());
    summary->setProperty ("sampleRate", rate);
    summary->setProperty ("realTimeFactor", result.realTimeFactor);
    // The var takes over the released object through its reference count, and the last argument
    // keeps the JSON on one line.
    return { true, juce::JSON::toString (juce::var (summary.release()), true) };
}
} // namespace render
