/*
 * Answers a processor's transport queries from a single sample counter. advance() moves the
 * counter only while playing, and getPosition() derives seconds, quarter notes and bars from it
 * afresh on each call, which works because the tempo is steady from sample 0. The caller advances
 * after each block, so that the processor sees the position of the block's first sample.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace render
{
// A host transport for offline rendering: a steady tempo and metre from a start position, with
// the position advanced block by block and play/stop switched from outside.
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    struct Settings
    {
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        bool reportsPosition = true; // sample position, ppq and bar start
        bool reportsTempo = true;
    };

    FakePlayHead (Settings s, double rate) : settings (s), sampleRate (rate) {}

    void setPlaying (bool shouldPlay) noexcept { playing = shouldPlay; }
    bool isPlaying() const noexcept { return playing; }
    void setSamplePosition (int64_t position) noexcept { samplePosition = position; }
    void advance (int numSamples) noexcept
    {
        if (playing)
            samplePosition += numSamples;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (settings.reportsTempo)
            info.setBpm (settings.bpm);
        info.setTimeSignature (TimeSignature { settings.numerator, settings.denominator });

        if (settings.reportsPosition)
        {
            const double seconds = static_cast<double> (samplePosition) / sampleRate;
            // Uses the configured tempo even when reportsTempo is off and the tempo itself is
            // withheld.
            const double ppq = seconds * settings.bpm / 60.0;
            const double quartersPerBar = settings.numerator * 4.0 / settings.denominator;
            // The small offset keeps a position that rounding leaves just below a bar line out of
            // the previous bar. At 120 bpm, 4/4 and 48000 Hz, sample 96000 is 2 s or 4 quarters,
            // so bar 1 starts at ppq 4.
            const double bars = std::floor (ppq / quartersPerBar + 1.0e-9);
            info.setTimeInSamples (samplePosition);
            info.setTimeInSeconds (seconds);
            info.setPpqPosition (ppq);
            info.setPpqPositionOfLastBarStart (bars * quartersPerBar);
            info.setBarCount (static_cast<int64_t> (bars));
        }
        return info;
    }

private:
    Settings settings;
    double sampleRate;
    bool playing = true;
    int64_t samplePosition = 0;
};
} // namespace render
