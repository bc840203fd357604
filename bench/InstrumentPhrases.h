#pragma once

// Real instruments for judging a stretcher: short phrases of our own, written as MIDI and
// rendered with fluidsynth and the General MIDI soundfont that scripts/setup-bench.sh installs
// (sox, from scripts/setup.sh, moves their pitch). The same phrase rendered at the scaled timing
// and moved in pitch stands in for what a perfect stretcher would put out.

#include "../tests/unit/StretchTestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stretchtest
{
struct PhraseNote
{
    double beat;   // start, in quarter notes at 120 beats per minute
    double length; // in quarter notes
    int key;
    int velocity = 96;
};

struct Phrase
{
    std::string name;
    int program;       // General MIDI program; ignored on the drum channel
    bool drums = false; // plays on channel 10, where keys name instruments
    double vibratoHz = 0.0;
    double vibratoCents = 0.0; // peak depth, played with the pitch wheel
    std::vector<PhraseNote> notes;
};

constexpr double secondsPerBeat = 0.5;

// Strings and a voice with vibrato, a bass line, piano and a drum kit: bowed and sung partials that
// move, low fundamentals down to 41 Hz, struck decays and hits.
inline std::vector<Phrase> instrumentPhrases()
{
    std::vector<Phrase> phrases;
    phrases.push_back ({ "violin", 40, false, 5.5, 30.0, { { 0, 2, 76 }, { 2, 1, 74 }, { 3, 1, 72 }, { 4, 1.5, 71 }, { 5.5, 0.5, 72 }, { 6, 2, 67 } } });
    phrases.push_back ({ "cello", 42, false, 5.0, 20.0, { { 0, 2, 48 }, { 2, 1, 43 }, { 3, 1, 45 }, { 4, 2, 41 }, { 6, 2, 36 } } });
    phrases.push_back ({ "voice", 52, false, 6.0, 40.0, { { 0, 2, 60 }, { 2, 2, 64 }, { 4, 1, 62 }, { 5, 3, 57 } } });
    phrases.push_back ({ "bass", 33, false, 0.0, 0.0,
                         { { 0, 0.5, 28 }, { 0.5, 0.5, 28 }, { 1, 0.5, 31 }, { 1.5, 0.5, 33 }, { 2, 1, 28 }, { 3, 0.5, 35 },
                           { 3.5, 0.5, 33 }, { 4, 0.5, 36 }, { 4.5, 0.5, 36 }, { 5, 0.5, 35 }, { 5.5, 0.5, 31 }, { 6, 2, 28 } } });
    phrases.push_back ({ "piano", 0, false, 0.0, 0.0,
                         { { 0, 2, 48 }, { 0, 2, 55 }, { 0, 2, 64 }, { 0, 0.5, 72 }, { 0.5, 0.5, 76 }, { 1, 0.5, 79 }, { 1.5, 0.5, 76 },
                           { 2, 2, 45 }, { 2, 2, 57 }, { 2, 2, 60 }, { 2, 1, 81 }, { 3, 1, 79 },
                           { 4, 4, 41 }, { 4, 4, 57 }, { 4, 4, 65 }, { 4, 0.5, 77 }, { 4.5, 0.5, 76 }, { 5, 1, 74 }, { 6, 2, 72 } } });
    Phrase kit { "drum kit", 0, true, 0.0, 0.0, {} };
    for (int eighth = 0; eighth < 16; ++eighth)
    {
        const double beat = 0.5 * eighth;
        kit.notes.push_back ({ beat, 0.25, eighth % 4 == 3 ? 46 : 42, eighth % 2 == 0 ? 100 : 70 }); // hats, open on the last eighth
        if (eighth % 4 == 0 || eighth == 11)
            kit.notes.push_back ({ beat, 0.25, 36, 120 }); // kick
        if (eighth % 4 == 2)
            kit.notes.push_back ({ beat, 0.25, 38, 110 }); // snare
    }
    kit.notes.push_back ({ 0, 1, 49, 100 }); // crash
    kit.notes.push_back ({ 7.5, 0.25, 45, 100 }); // a tom fill
    kit.notes.push_back ({ 7.75, 0.25, 41, 100 });
    phrases.push_back (kit);
    return phrases;
}

// The phrase as a standard MIDI file, its timing (vibrato included) scaled by timeScale. A second of silence follows the last note so that
// the releases sound out.
inline juce::MidiFile phraseToMidi (const Phrase& phrase, double timeScale)
{
    constexpr int ticksPerBeat = 960;
    constexpr double releaseBeats = 0.02;
    const int channel = phrase.drums ? 10 : 1;
    const auto ticks = [&] (double beat) { return std::round (beat * timeScale * ticksPerBeat); };

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (secondsPerBeat * 1.0e6)), 0.0);
    if (! phrase.drums)
        track.addEvent (juce::MidiMessage::programChange (channel, phrase.program), 0.0);
    double lastBeat = 0.0;
    for (const auto& note : phrase.notes)
    {
        // Released a moment before the next note on the same key starts, as a player lifts the
        // finger; released at the same tick, the synthesiser may take the two out of order.
        track.addEvent (juce::MidiMessage::noteOn (channel, note.key, static_cast<juce::uint8> (note.velocity)), ticks (note.beat));
        track.addEvent (juce::MidiMessage::noteOff (channel, note.key), ticks (note.beat + note.length - releaseBeats));
        lastBeat = std::max (lastBeat, note.beat + note.length);
    }
    const double endBeat = lastBeat + 1.0 / secondsPerBeat;
    if (phrase.vibratoCents > 0.0)
    {
        // The wheel spans ±2 semitones; the vibrato grows in over the first half second.
        constexpr double step = 0.005 / secondsPerBeat;
        for (double beat = 0.0; beat < endBeat; beat += step)
        {
            const double seconds = beat * secondsPerBeat;
            const double cents = phrase.vibratoCents * std::min (1.0, seconds / 0.5) * std::sin (2.0 * pi * phrase.vibratoHz * seconds);
            track.addEvent (juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, static_cast<int> (std::lround (8192.0 + 8192.0 * cents / 200.0)))), ticks (beat));
        }
    }
    track.addEvent (juce::MidiMessage::endOfTrack(), ticks (endBeat));
    track.sort();
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);
    return file;
}

inline const char* soundfontPath() { return "/usr/share/sounds/sf2/FluidR3_GM.sf2"; }

inline bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

// The phrase in stereo at the test rate, its timing scaled by timeScale, then played speed times
// faster as tape would (sox's band-limited
// resampling), or nothing when fluidsynth or the soundfont is missing. Reverb and chorus stay
// off: the synthesiser's own tails would not follow a scaled timing.
inline std::optional<Channels> renderPhrase (const Phrase& phrase, double timeScale = 1.0, double speed = 1.0)
{
    if (! juce::File (soundfontPath()).existsAsFile())
        return std::nullopt;
    const auto folder = juce::File::createTempFile ("phrase");
    folder.createDirectory();
    const auto mid = folder.getChildFile ("phrase.mid");
    const auto wav = folder.getChildFile ("phrase.wav");
    const auto sped = folder.getChildFile ("sped.wav");
    {
        juce::FileOutputStream stream (mid);
        phraseToMidi (phrase, timeScale).writeTo (stream);
    }
    std::optional<Channels> out;
    if (runTool ({ "fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.6", "-r", juce::String (static_cast<double> (rate), 1), "-O", "float",
                   "-F", wav.getFullPathName(), soundfontPath(), mid.getFullPathName() })
        && (speed == 1.0 || runTool ({ "sox", "-V0", wav.getFullPathName(), "-e", "floating-point", "-b", "32", sped.getFullPathName(), "speed", juce::String (speed, 9) })))
    {
        juce::WavAudioFormat format;
        if (auto reader = std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor ((speed == 1.0 ? wav : sped).createInputStream().release(), true)))
        {
            juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            out = Channels (2);
            for (int c = 0; c < 2; ++c)
            {
                const float* x = audio.getReadPointer (std::min (c, audio.getNumChannels() - 1));
                (*out)[static_cast<std::size_t> (c)].assign (x, x + audio.getNumSamples());
            }
        }
    }
    folder.deleteRecursively();
    return out;
}

// What a perfect stretcher makes of the phrase at a time ratio and a pitch change. The phrase is
// rendered with its timing scaled by the ratio and the pitch factor, then played faster by the
// pitch factor as tape would: every partial, formants included, moves by the pitch factor, as it
// does in a pitch shift without formant correction, and the notes end up at the time ratio. Only
// the instruments' own envelopes (attack, decay, release) are not lengthened by the ratio; they
// are shortened by the pitch factor instead. (Transposing the notes would not do: a soundfont
// plays other recordings for other keys, with another timbre, and on a drum kit other drums.)
inline std::optional<Channels> idealPhrase (const Phrase& phrase, double ratio, int semitones)
{
    const double multiplier = std::exp2 (semitones / 12.0);
    return renderPhrase (phrase, ratio * multiplier, multiplier);
}
} // namespace stretchtest
