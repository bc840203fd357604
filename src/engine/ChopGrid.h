#pragma once

#include <cstdint>
#include <optional>

// Where the chop windows are laid, in the order the grid prefers them. The values are what the
// diagnostics report shows as numbers.
enum class ChopGridSource : int32_t
{
    hostBarGrid = 0,             // quarter-note position, tempo and the last bar start
    hostQuarterNotes = 1,        // quarter-note position and tempo; bar starts derived from the metre
    sampleGridAtHostTempo = 2,   // sample position and tempo
    sampleGridAtPluginTempo = 3, // sample position, no tempo
    freeRunning = 4              // no position: the processor's extrapolated sample count
};

const char* describe (ChopGridSource source) noexcept;

// The host transport at the start of a block, as the owner of the engine hands it over and the
// chop grid reads it. A value the host did not report, or reported as
// NaN or infinite, is absent, so no non-finite number ever reaches a rounding or a cast.
struct ChopTransport
{
    std::optional<double> ppqPosition;
    std::optional<double> barStartPpq;
    std::optional<double> barCount;
    std::optional<double> bpm;
    bool reportsSamplePosition = false;
    int64_t samplePosition = 0; // reported or extrapolated; 0 when unusable
    int32_t numerator = 4;
    int32_t denominator = 4;
    bool jumped = false;

    // Sample positions beyond this are not whole numbers in a double; a host reporting one
    // counts as reporting none, so no conversion of it is undefined.
    static constexpr double largestExactSample = 9007199254740992.0; // 2^53

    // The transport `samples` into the host's block, for a block the engine renders in pieces:
    // the positions move on at the host's tempo, and a jump belongs to the first piece only.
    ChopTransport laterBy (int64_t samples, double sampleRate) const noexcept;
};

// Where one sample of a block lies among the chop windows.
struct ChopWindowPosition
{
    double windowStart = 0.0;   // quarter notes on the host grid, the window index on a sample grid
    double tolerance = 0.5;     // half a sample in the unit of windowStart
    int64_t samplesToEnd = 1;   // at least 1
    int64_t startSample = 0;    // host sample position at which the window began
};

// The chop windows of one block: their length from the window's beats, the metre and the tempo,
// and their placement from the best grid the host's transport allows. Windows of a bar or more
// are whole bars, and a window of n bars starts on a bar number divisible by n; shorter windows
// restart at every bar line, the last one of a bar ending on it.
//
// The tempo is the host's when it reports one, else the plug-in's own, bounded to what the tempo
// dialog accepts (20 to 2000 BPM) so that a hostile session cannot shrink the windows to a sample
// and flood the audio thread with boundaries; a non-finite tempo counts as 120 BPM.
class ChopGrid
{
public:
    ChopGrid (const ChopTransport& transport, double beats, double sampleRate, double pluginTempo) noexcept;

    // The window length in samples for a length in quarter notes (a bar or more rounds to whole
    // bars of the metre). The tempo is taken as given; chopTempo() bounds it.
    static double windowSamples (double beats, int32_t numerator, int32_t denominator, double bpm, double sampleRate) noexcept;

    ChopGridSource source() const noexcept { return gridSource; }
    double windowSamples() const noexcept { return window; }

    // The window holding the sample `offset` samples into the block.
    ChopWindowPosition at (int64_t offset) const noexcept;

private:
    ChopWindowPosition onHostGrid (int64_t offset) const noexcept;
    ChopWindowPosition onSampleGrid (int64_t offset) const noexcept;

    ChopGridSource gridSource = ChopGridSource::freeRunning;
    double beats = 4.0;
    double barsPerWindow = 1.0;
    double quartersPerBar = 4.0;
    double quartersPerSample = 0.0;
    double window = 1.0;
    double firstPpq = 0.0;
    double barStart = 0.0;
    double barCount = 0.0;
    int64_t firstSample = 0;
};

// Follows the window starts from segment to segment and says when a new window has begun. The
// first position after forget(), and the first on a different grid, only set the reference.
class ChopWindowTracker
{
public:
    // Returns true when the position lies in a different window than the previous one.
    bool follow (ChopGridSource source, const ChopWindowPosition& position) noexcept;

    // After a reset or a host jump: the next position starts tracking afresh.
    void forget() noexcept { hasLast = false; }

    void reset() noexcept;

    int64_t windowStartSample() const noexcept { return lastStartSample; }

private:
    bool hasLast = false;
    double lastStart = 0.0;
    ChopGridSource lastSource = ChopGridSource::hostBarGrid;
    int64_t lastStartSample = 0;
};
