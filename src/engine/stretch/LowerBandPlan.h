#pragma once

#include "engine/stretch/SpectralPeaks.h"

#include <array>
#include <vector>

namespace spectral
{
// Where a partial of the input lands in the output, in bins: scaled below the tonality limit,
// and above it moved by as much as a partial at the limit.
struct FrequencyMap
{
    double multiplier = 1.0;
    double limitBin = 0.0;

    double operator() (double bin) const noexcept { return bin <= limitBin ? bin * multiplier : bin + limitBin * (multiplier - 1.0); }
};

// Decides, frame by frame, when a unit of long frames leaves a lower band of partials to a unit of
// short frames, which follows a moving partial more closely but parts only partials that lie far
// apart: a voice's harmonics, whose vibrato the long frame smears. The band reaches from a lower
// split, laid under the lowest of a run of partials that each lie far enough from the next, up to
// the usual split between the units. It is planned once the same partial has been the lowest
// apart for a few frames in a row, and then follows it (see follow).
//
// The short unit renders the band to an output of its own, scaled by the share of long frames
// that left it out, and must be running fully before the first of them: so the plan is made
// lead frames ahead. It must go on until the last of them has sounded, so the split stays
// reported for tail frames after that, and only then may the band be left out afresh. Each unit
// renders a partial by which side of the split it lies, from its own frames: the split moves
// along with the partial it was laid under, or a partial gliding across it would fall between
// them.
//
// All splits are in output bins, spacings in input bins. Real-time safe throughout.
class LowerBandPlan
{
public:
    static constexpr int maxLead = 8;

    // The lower split goes down to floorShare of the usual split's nominal place (0: never);
    // partials must lie spacing bins apart as played, and further where the pitch moves.
    void configure (double floorShare, int spacing, int leadFrames, int tailFrames) noexcept;
    void reset() noexcept;
    bool isEnabled() const noexcept { return floorShare > 0.0; }

    // Starts a frame: the lower split it uses, planned lead frames before (0: none).
    double startFrame() noexcept;

    // Plans the frame lead frames ahead from this frame's partials. The usual split lies within
    // half an octave of nominalSplit; upperHandedOver says whether the partials above it lie far
    // enough apart for the short frames too.
    void plan (const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map, double nominalSplit,
               bool upperHandedOver) noexcept;

    // Keeps the band from this frame on.
    void drop() noexcept;

    // The split the short unit renders the band from, while it must (0: it need not).
    double reportedSplit() const noexcept { return tailLeft > 0 ? reported : 0.0; }

private:
    int lowestPartialApart (const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map, double nominalSplit,
                            float significant) const noexcept;
    bool apartFrom (double split, const SpectralPeaks& peaks, const std::vector<float>& power, FrequencyMap map, double nominalSplit,
                    float significant) const noexcept;
    void follow (const SpectralPeaks& peaks, FrequencyMap map) noexcept;
    bool liesApart (int inputBins, FrequencyMap map) const noexcept;
    static double splitUnder (const SpectralPeaks& peaks, int peakIndex, FrequencyMap map) noexcept;

    double floorShare = 0.0;
    int spacing = 0;
    int lead = 1, tail = 0;
    std::array<double, maxLead> ring {}; // the split each of the next lead frames uses
    int slot = 0;                        // this frame's
    double planned = 0.0;                // the latest planned, lead frames ahead
    double reported = 0.0;
    double partial = 0.0; // the lowest partial of the band, which the split lies under
    int holdLeft = 0;     // frames the planned split stays while the partials crowd
    int tailLeft = 0;     // frames the split stays reported
    double candidate = 0.0; // the lowest partial apart in the last frame, while none is planned
    int candidateFrames = 0; // frames in a row it has been the same
};
} // namespace spectral
