#pragma once

#include <algorithm>
#include <vector>

namespace spectral
{
// Delays one channel by a whole number of samples, a block at a time: the copies run as at most
// a few plain runs through the ring, never a test per sample.
//
// resize allocates; the rest is real-time safe.
class BlockDelay
{
public:
    // Starts filled with zeros.
    void resize (int delaySamples)
    {
        ring.assign (static_cast<std::size_t> (std::max (delaySamples, 0)), 0.0f);
        slot = 0;
    }

    void clear() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        slot = 0;
    }

    int delaySamples() const noexcept { return static_cast<int> (ring.size()); }

    // Writes to delayed what came in delaySamples earlier, and takes in count fresh samples;
    // fresh and delayed must not overlap. A null fresh reads as silence.
    void process (const float* fresh, float* delayed, int count) noexcept
    {
        const int delay = delaySamples();
        if (delay == 0)
        {
            copyOrSilence (fresh, delayed, count);
            return;
        }
        // The ring's samples come out first, then the fresh ones that pass straight through.
        const int fromRing = std::min (count, delay);
        readRing (delayed, fromRing);
        copyOrSilence (fresh, delayed + fromRing, count - fromRing);
        // The newest delay samples (or all of them) stay behind in the ring, in place of those read.
        const int kept = std::min (count, delay);
        writeRing (fresh == nullptr ? nullptr : fresh + (count - kept), kept);
        slot = (slot + kept) % delay;
    }

private:
    static void copyOrSilence (const float* from, float* to, int count) noexcept
    {
        if (from == nullptr)
            std::fill_n (to, count, 0.0f);
        else
            std::copy_n (from, count, to);
    }

    // Reads count samples from the ring's slot on, wrapping.
    void readRing (float* to, int count) const noexcept
    {
        const int firstRun = std::min (count, delaySamples() - slot);
        std::copy_n (ring.data() + slot, firstRun, to);
        std::copy_n (ring.data(), count - firstRun, to + firstRun);
    }

    // Writes count samples over the ring's slot on, wrapping.
    void writeRing (const float* from, int count) noexcept
    {
        const int firstRun = std::min (count, delaySamples() - slot);
        copyOrSilence (from, ring.data() + slot, firstRun);
        copyOrSilence (from == nullptr ? nullptr : from + firstRun, ring.data(), count - firstRun);
    }

    std::vector<float> ring;
    int slot = 0; // the oldest sample, the next to come out
};
} // namespace spectral
