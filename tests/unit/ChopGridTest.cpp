/*
 * Checks how ChopGrid divides the host's timeline into windows and how ChopWindowTracker notices
 * that a new one has begun. A ChopTransport, made by a ChopTestHost or read from a
 * SharedStateBlock, goes into a grid, which picks the best position it can use and gives the
 * window around a sample offset. The tracker compares successive windows and keeps state between
 * calls, so the order of calls matters. The tests cover window lengths, the choice of source,
 * whole runs of blocks, unusable host values and the tracker alone.
 */
#include "engine/ChopGrid.h"

#include "ChopTestHost.h"
#include "processor/TransportSnapshot.h"
#include "model/ChopOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using Reports = ChopTestHost::Reports;

    double beatsOf (int32_t lengthId) { return chopLengthOption (lengthId).beats; }

    // Walks a host through blocks the way chop playback does, segment by segment, and returns
    // the host sample positions at which a new window began. With several pieces per block, the
    // host's transport is read once per block, as when the engine renders a long block in pieces.
    std::vector<int64_t> windowBoundaries (const ChopTestHost& host, int32_t lengthId, double pluginTempo, int64_t totalSamples, int piecesPerBlock)
    {
        constexpr int64_t blockSize = 512;
        const int64_t hostBlockSize = blockSize * piecesPerBlock;
        // One tracker lives through the whole run while a new grid is made for each piece; a
        // window that spans many blocks must therefore be recognised as the same one by each new
        // grid.
        ChopWindowTracker tracker;
        std::vector<int64_t> boundaries;
        for (int64_t blockStart = 0; blockStart < totalSamples; blockStart += blockSize)
        {
            // Rounds down to the start of the host block. With 3 pieces a host block has 1536
            // samples, so the piece at 2048 uses the transport read at 1536, moved on by 512.
            const int64_t hostBlockStart = blockStart - blockStart % hostBlockSize;
            const auto transport = host.at (hostBlockStart).laterBy (blockStart - hostBlockStart, host.sampleRate);
            const ChopGrid grid (transport, beatsOf (lengthId), host.sampleRate, pluginTempo);
            for (int64_t offset = 0; offset < blockSize;)
            {
                const auto position = grid.at (offset);
                if (tracker.follow (grid.source(), position))
                {
                    boundaries.push_back (blockStart + offset);
                    EXPECT_EQ (tracker.windowStartSample(), blockStart + offset);
                }
                // Goes on to the end of the window or of the block, whichever comes first. With a
                // boundary at 88200, the block at 88064 is walked as 136 samples and then 376. The
                // loop ends only because samplesToEnd is at least 1.
                offset += std::min (position.samplesToEnd, blockSize - offset);
            }
        }
        return boundaries;
    }

    struct WindowLengthCase
    {
        std::string name;
        int32_t lengthId;
        int32_t numerator, denominator;
        // When empty, the window length comes from pluginTempo instead.
        std::optional<double> hostBpm;
        double pluginTempo;
        double sampleRate;
        double expectedSamples;
    };

    struct BoundaryCase
    {
        std::string name;
        ChopTestHost host;
        int32_t lengthId;
        double pluginTempo;
        int64_t totalSamples;
        // The window at sample 0 is not listed, since the tracker's first position only sets its
        // reference.
        std::vector<int64_t> expected;
    };

    ChopTestHost hostWith (Reports reports, double sampleRate = 44100.0, int32_t numerator = 4, int32_t denominator = 4)
    {
        ChopTestHost host;
        host.reports = reports;
        host.sampleRate = sampleRate;
        host.numerator = numerator;
        host.denominator = denominator;
        return host;
    }

    ChopTestHost startingAtBarOne (Reports reports, std::optional<double> barCount)
    {
        auto host = hostWith (reports);
        // Four quarter notes are one 4/4 bar, so the host starts at the second bar of the song. A
        // window of 2 Bars is then half over, unless the host's own bar count says otherwise.
        host.startPpq = 4.0;
        host.barCountAtStart = barCount;
        return host;
    }
} // namespace

TEST (ChopGrid, WindowLengthFollowsTheRowTheMetreAndABoundedTempo)
{
    // The length is the window's quarter notes x 60 / tempo x sample rate. 1 Bar in 6/8 has 3
    // quarters: 3 x 0.5 s x 44100 = 66150, while 1/4 stays one quarter in 7/8. Tempos are held
    // between 20 and 2000 BPM: 0 gives 4 x 3 s x 44100 = 529200, and 1.0e9 gives 0.25 x 0.03 s x
    // 44100 = 330.75.
    const std::vector<WindowLengthCase> cases {
        { "1 Bar, 4/4, 120 BPM", 5, 4, 4, 120.0, 90.0, 44100.0, 88200.0 },
        { "1 Bar at 48 kHz", 5, 4, 4, 120.0, 90.0, 48000.0, 96000.0 },
        { "1 Bar in 6/8", 5, 6, 8, 120.0, 90.0, 44100.0, 66150.0 },
        { "1/4 in 7/8", 3, 7, 8, 120.0, 90.0, 44100.0, 22050.0 },
        { "1/16", 0, 4, 4, 120.0, 90.0, 44100.0, 5512.5 },
        { "1/8T", 1, 4, 4, 120.0, 90.0, 44100.0, 7350.0 },
        { "2 Bars", 6, 4, 4, 120.0, 90.0, 44100.0, 176400.0 },
        { "8 Bars in 3/4", 8, 3, 4, 120.0, 90.0, 44100.0, 529200.0 },
        { "unknown row is 1 Bar", 42, 4, 4, 120.0, 90.0, 44100.0, 88200.0 },
        { "metre below one counts as one", 5, 0, 0, 120.0, 90.0, 44100.0, 88200.0 },
        { "numerator below one", 5, -3, 4, 120.0, 90.0, 44100.0, 22050.0 },
        { "plug-in tempo without a host tempo", 5, 4, 4, std::nullopt, 90.0, 44100.0, 117600.0 },
        { "plug-in tempo 0 counts as 20 BPM", 5, 4, 4, std::nullopt, 0.0, 44100.0, 529200.0 },
        { "negative plug-in tempo", 3, 4, 4, std::nullopt, -500.0, 44100.0, 132300.0 },
        { "hostile plug-in tempo counts as 2000 BPM", 0, 4, 4, std::nullopt, 1.0e9, 44100.0, 330.75 },
        { "non-finite plug-in tempo counts as 120 BPM", 5, 4, 4, std::nullopt, std::numeric_limits<double>::quiet_NaN(), 44100.0, 88200.0 },
        { "host tempo above the range", 5, 4, 4, 5000.0, 90.0, 44100.0, 5292.0 },
        { "no sample rate counts as 44.1 kHz", 5, 4, 4, 120.0, 90.0, 0.0, 88200.0 },
    };
    for (const auto& c : cases)
    {
        // Tempo and metre are enough here; the length does not depend on a position, so none is
        // set.
        ChopTransport transport;
        transport.bpm = c.hostBpm;
        transport.numerator = c.numerator;
        transport.denominator = c.denominator;
        const ChopGrid grid (transport, beatsOf (c.lengthId), c.sampleRate, c.pluginTempo);
        EXPECT_NEAR (grid.windowSamples(), c.expectedSamples, 1e-6) << c.name;
    }
}

TEST (ChopGrid, SourceIsTheBestPositionTheHostReports)
{
    // The rows run from the richest report to none at all, and the source steps down with each.
    const struct
    {
        Reports reports;
        ChopGridSource expected;
        const char* text;
    } cases[] {
        { Reports::barGrid, ChopGridSource::hostBarGrid, "Host bar grid" },
        { Reports::quarterNotes, ChopGridSource::hostQuarterNotes, "Host quarter notes, bar start derived" },
        { Reports::samplesAndTempo, ChopGridSource::sampleGridAtHostTempo, "Sample grid at host tempo" },
        { Reports::samplesOnly, ChopGridSource::sampleGridAtPluginTempo, "Sample grid at plugin tempo" },
        { Reports::nothing, ChopGridSource::freeRunning, "Free running (host reports no position)" },
    };
    for (const auto& c : cases)
    {
        const ChopGrid grid (hostWith (c.reports).at (1000), 4.0, 44100.0, 120.0);
        EXPECT_EQ (grid.source(), c.expected) << c.text;
        EXPECT_STREQ (describe (grid.source()), c.text);
    }
}

TEST (ChopGrid, WindowsStartOnTheGridWhateverTheBlockSize)
{
    // Plug-in tempo 90 would make a bar 117600 samples long, so a grid that used it despite a host
    // tempo would miss the positions listed. In 7/8 a bar is 3.5 quarters or 77175 samples: the
    // fourth window starts at 66150 and is cut to 11025 by the next bar line. Starting one bar in,
    // 2 Bars without a count end after 88200 samples, but a host count of 0 makes this bar the
    // first of its pair, and the window lasts the full 176400.
    const std::vector<BoundaryCase> cases {
        { "1 Bar, host bar grid", hostWith (Reports::barGrid), 5, 90.0, 300000, { 88200, 176400, 264600 } },
        { "1 Bar at 48 kHz", hostWith (Reports::barGrid, 48000.0), 5, 90.0, 300000, { 96000, 192000, 288000 } },
        { "1 Bar in 6/8", hostWith (Reports::barGrid, 44100.0, 6, 8), 5, 90.0, 270000, { 66150, 132300, 198450, 264600 } },
        { "1/4 in 7/8: the last quarter of a bar is half long", hostWith (Reports::barGrid, 44100.0, 7, 8), 3, 90.0, 160000,
          { 22050, 44100, 66150, 77175, 99225, 121275, 143325, 154350 } },
        { "1/16 at 48 kHz", hostWith (Reports::barGrid, 48000.0), 0, 90.0, 25000, { 6000, 12000, 18000, 24000 } },
        { "1 Bar, bar start derived", hostWith (Reports::quarterNotes), 5, 90.0, 300000, { 88200, 176400, 264600 } },
        { "1 Bar, sample grid at host tempo", hostWith (Reports::samplesAndTempo), 5, 90.0, 300000, { 88200, 176400, 264600 } },
        { "1 Bar, sample grid at plug-in tempo", hostWith (Reports::samplesOnly), 5, 60.0, 400000, { 176400, 352800 } },
        { "1 Bar, free running", hostWith (Reports::nothing), 5, 120.0, 300000, { 88200, 176400, 264600 } },
        { "2 Bars without a bar count: even bars", startingAtBarOne (Reports::barGrid, std::nullopt), 6, 90.0, 400000, { 88200, 264600 } },
        { "2 Bars, derived bar start, no bar count", startingAtBarOne (Reports::quarterNotes, std::nullopt), 6, 90.0, 400000, { 88200, 264600 } },
        { "2 Bars counted by the host", startingAtBarOne (Reports::barGrid, 0.0), 6, 90.0, 400000, { 176400, 352800 } },
    };
    // Each case has to give the same boundaries with host blocks of 512 and of 1536 samples, so
    // moving a transport on must match reading it afresh.
    for (const auto& c : cases)
        for (const int pieces : { 1, 3 })
            EXPECT_EQ (windowBoundaries (c.host, c.lengthId, c.pluginTempo, c.totalSamples, pieces), c.expected) << c.name << ", " << pieces << " pieces per block";

    const auto jumped = hostWith (Reports::barGrid).at (1000, true);
    EXPECT_TRUE (jumped.laterBy (0, 44100.0).jumped);
    EXPECT_FALSE (jumped.laterBy (512, 44100.0).jumped); // the jump belongs to the block's first piece
}

// Values a host reports as NaN or infinite count as absent, and a far-out but finite position
// still gives whole segments, so nothing undefined reaches a rounding or a conversion.
TEST (ChopGrid, HostileHostPositionsFallBackToAUsableGrid)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // The values agree with each other: 6 quarters at 120 BPM are 3 s, or 132300 samples at 44.1
    // kHz, and the bar began at quarter 4. Each case then spoils only what it names.
    const auto reportEverything = [] (SharedStateBlock& s)
    {
        s.hasHostPpqPosition = s.hasHostBarStartPpq = s.hasHostBpm = s.hasHostSamplePosition = true;
        s.hostPpqPosition = 6.0;
        s.hostBarStartPpq = 4.0;
        s.hostBpm = 120.0;
        s.hostSamplePosition = 132300.0;
    };
    // Losing a value moves the source down to the next one that can still be formed, while far-out
    // finite values keep theirs. In the 1/8 case, 1.0e308 quarters would be 2.0e308 eighths, above
    // the largest double of about 1.8e308, so counting in eighths would overflow to infinity.
    const struct
    {
        const char* name;
        std::function<void (SharedStateBlock&)> spoil;
        ChopGridSource expected;
        // A sample position that is NaN or too large for a whole-number conversion reads as 0.
        // Spoiling the other values leaves it at 132300.
        int64_t expectedSamplePosition;
    } cases[] {
        { "all usable", [] (SharedStateBlock&) {}, ChopGridSource::hostBarGrid, 132300 },
        { "NaN bar start", [=] (SharedStateBlock& s) { s.hostBarStartPpq = nan; }, ChopGridSource::hostQuarterNotes, 132300 },
        { "NaN quarter notes", [=] (SharedStateBlock& s) { s.hostPpqPosition = nan; }, ChopGridSource::sampleGridAtHostTempo, 132300 },
        { "infinite tempo", [=] (SharedStateBlock& s) { s.hostBpm = inf; }, ChopGridSource::sampleGridAtPluginTempo, 132300 },
        { "NaN sample position", [=] (SharedStateBlock& s) { s.hostPpqPosition = nan; s.hostSamplePosition = nan; }, ChopGridSource::freeRunning, 0 },
        { "sample position beyond whole doubles", [=] (SharedStateBlock& s) { s.hostPpqPosition = nan; s.hostSamplePosition = -1.0e300; }, ChopGridSource::freeRunning, 0 },
        { "far-out quarter notes", [] (SharedStateBlock& s) { s.hostPpqPosition = 1.0e308; s.hasHostBarStartPpq = false; }, ChopGridSource::hostQuarterNotes, 132300 },
        { "far-out quarter notes in 1/8, beyond the largest double in eighths", [] (SharedStateBlock& s)
          { s.hostPpqPosition = 1.0e308; s.hasHostBarStartPpq = false; s.hostTimeSignatureNumerator = 1; s.hostTimeSignatureDenominator = 8; },
          ChopGridSource::hostQuarterNotes, 132300 },
        { "far-out negative quarter notes", [] (SharedStateBlock& s) { s.hostPpqPosition = -1.0e308; s.hostBarStartPpq = -1.0e308; }, ChopGridSource::hostBarGrid, 132300 },
    };
    for (const auto& c : cases)
    {
        SharedStateBlock state;
        reportEverything (state);
        c.spoil (state);
        // Starts from the raw shared state, not a ready transport, so the filtering on the way in
        // is tested together with the grid.
        const auto transport = TransportSnapshot (state).read();
        EXPECT_EQ (transport.samplePosition, c.expectedSamplePosition) << c.name;

        const ChopGrid grid (transport, 4.0, 44100.0, 120.0);
        EXPECT_EQ (grid.source(), c.expected) << c.name;
        // The first and last sample of a 512-sample block.
        for (int64_t offset : { 0, 511 })
        {
            const auto position = grid.at (offset);
            // A length of 0 or less would keep a segment walk like the one in windowBoundaries
            // from moving on.
            EXPECT_GE (position.samplesToEnd, 1) << c.name;
            // The window given must already have begun at the sample asked for.
            EXPECT_LE (position.startSample, transport.samplePosition + offset) << c.name;
        }
    }
}

// The first position, and the first on another grid, only set the reference; after forget()
// (a host jump) the next window start is not a boundary either.
TEST (ChopWindowTracker, CountsOnlyWindowChangesOnOneGrid)
{
    // The second value is the tolerance when comparing starts, in quarter notes. At 120 BPM and
    // 44.1 kHz a quarter has 22050 samples, so half a sample is about 2.3e-5, and a start that
    // moves by 1e-5 counts as the same window.
    const auto on = [] (double start) { return ChopWindowPosition { start, 0.5 / 22050.0, 100, 0 }; };
    // The steps share one tracker, so each result depends on the rows before it. Changing to the
    // sample grid at 9.0 gives no boundary although the start differs, and 10.0 then does. After
    // forgetting, 3.0 only sets a new reference, against which 4.0 counts again.
    const struct
    {
        ChopGridSource source;
        double windowStart;
        bool forgetFirst;
        bool expected;
    } steps[] {
        { ChopGridSource::hostBarGrid, 0.0, false, false },
        { ChopGridSource::hostBarGrid, 1e-5, false, false }, // within half a sample: same window
        { ChopGridSource::hostBarGrid, 4.0, false, true },
        { ChopGridSource::sampleGridAtHostTempo, 9.0, false, false },
        { ChopGridSource::sampleGridAtHostTempo, 9.0, false, false },
        { ChopGridSource::sampleGridAtHostTempo, 10.0, false, true },
        { ChopGridSource::sampleGridAtHostTempo, 3.0, true, false },
        { ChopGridSource::sampleGridAtHostTempo, 4.0, false, true },
    };
    ChopWindowTracker tracker;
    int index = 0;
    for (const auto& step : steps)
    {
        if (step.forgetFirst)
            tracker.forget();
        EXPECT_EQ (tracker.follow (step.source, on (step.windowStart)), step.expected) << "step " << index++;
    }
}
