#pragma once

#include "engine/stretch/LowerBandPlan.h"
#include "engine/stretch/NeighbourLobes.h"
#include "engine/stretch/RealFft.h"
#include "engine/stretch/SincInterpolator.h"
#include "engine/stretch/SpectralPeaks.h"

#include <array>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace spectral
{
// Streaming time-stretch and pitch-shift by a phase-locked vocoder.
//
// Timing: synthesis frames of blockSamples are laid every intervalSamples output samples; each
// analyses the blockSamples of input that end at the input position the current call maps that
// output sample to (output/input proportional within a call). A frame is complete once added,
// so input sample t appears centred at output r*t + (w - w/2) + (w/2)*r at a constant ratio r,
// and at r = 1 with no transpose the output is the input delayed by exactly w samples.
//
// Attacks: overlapping frames would each put an attack where it lies in the frame, smearing it
// over up to half a block once the speed changes. While stretching, only the frame with the
// attack nearest its centre carries it, delayed to its stretched place and with its analysis
// phases; frames before leave out the attack and what follows, frames after leave out its first
// moments, and the output samples they leave uncovered are raised by the share they miss.
//
// When the pitch falls with a slower speed (varispeed), every frame is the input read at that
// speed, which is exact; nothing spectral runs. The vocoder takes over from such frames at their
// phases, and before handing back turns its partials home to them over a few frames.
//
// Phase: every spectral peak owns a region of bins that is moved as a whole (identity phase
// locking); under a pitch change the move's fraction of a bin goes through three taps, so that a
// moved partial still overlap-adds to a steady tone. Where steady partials lie close, each one's
// lobe is taken out of its neighbour's bins and moves with it (NeighbourLobes). The unit keeps,
// per region, the rotation between the analysis phases and the synthesis phases; at an unchanged
// speed and pitch that rotation stays zero, which makes the unit transparent. All decisions
// (peaks, rotations, randomisation) come from the channels together and apply to all of them
// alike, so the image between channels is kept and identical channels stay bit-identical.
//
// Band: by default the unit renders every frequency. Given a split, vocoder frames render only
// the partials (whole regions, by their output frequency) below or above it. Two units rendering
// the same partial would each give it their own phase, and it would partly cancel; so the unit
// rendering the lower band lays the split in the gap between two partials, and the other unit
// follows it. That unit keeps the whole band in frames read at speed and in frames whose upper
// partials lie too close for the other unit to part them; process reports by output sample the
// share of frames that left the upper band out, the share the other unit must fill in.
//
// configure and presetDefault allocate when the shape changes; everything else is real-time safe.
class SpectralStretch
{
public:
    static constexpr int maxChannels = 16;

    explicit SpectralStretch (std::uint32_t seed);

    // Return false, keeping the previous configuration, when the shape is unusable. An unchanged
    // shape clears the state without allocating.
    bool configure (int channels, int blockSamples, int intervalSamples);
    bool presetDefault (int channels, float sampleRate);

    static int defaultBlockSamples (float sampleRate) noexcept;
    static int defaultIntervalSamples (float sampleRate) noexcept;
    static bool isUsableShape (int channels, int blockSamples, int intervalSamples) noexcept;

    // Partials below tonalityLimit (a fraction of the sample rate) are scaled in frequency by
    // 2^(semitones/12); those above it are moved by the same distance as a partial at the limit,
    // keeping the spacing of the noisy top end. The limit is centred geometrically between input
    // and output frequency.
    void setTransposeSemitones (float semitones, float tonalityLimit) noexcept;

    // Renders only the partials below (or above) a split, from the next frame on; a crossover of
    // 0 renders everything. Above, the split is the crossover, a fraction of the sample rate.
    // Below, each frame lays it in the gap between partials nearest the last split, within half
    // an octave of the crossover, and leaves the upper band out only while the partials there lie
    // handOverSpacing bins apart or more (the power-weighted width of their regions).
    enum class Band { below, above };
    void setBand (float crossover, Band band, int handOverSpacing = 0) noexcept;
    float splitFrequency() const noexcept { return block > 0 ? static_cast<float> (splitBin / block) : 0.0f; }

    // Above the crossover, renders only the partials below top as well (a fraction of the sample
    // rate; 0: no top).
    void setBandTop (float top) noexcept;

    // Below the crossover, whether frames may leave the upper band out (the other unit has been
    // running long enough to fill it in), and whether the last frame would have, allowed or not.
    void allowHandOver (bool allowed) noexcept { handOverAllowed = allowed; }
    bool wantsToHandOver() const noexcept { return handOverWanted; }

    // Below the crossover, frames that leave the upper band out may leave out a lower band too,
    // down to floorShare of the crossover (0: never), where its partials lie spacing bins apart or
    // more (see LowerBandPlan, which decides it leadFrames ahead and reports it for tailFrames
    // after). A unit of the other frame length renders that band from lowerSplitFrequency while
    // it is reported (0: it need not), scaled by the share of frames that left it out.
    void setLowerHandOver (float floorShare, int spacing, int leadFrames, int tailFrames) noexcept;
    float lowerSplitFrequency() const noexcept { return block > 0 ? static_cast<float> (lowerBand.reportedSplit() / block) : 0.0f; }

    // Units of two frame lengths that render a band by turns take it over from each other in
    // phase: the one given the band turns each partial as the other's last frame did, carried on
    // to its own frame's time. This unit's input and output lag the partner's by delaySamples
    // (negative: lead them). The unit of the other frame length follows the long unit's phases
    // afresh every frame until the long unit's frames leave it the band (the upper band above the
    // split, or the lower band under it); the long unit takes the partials back at its phases.
    enum class HandedBand { upper, lower };
    void followPhasesOf (const SpectralStretch* source, int delaySamples, HandedBand handed) noexcept
    {
        phaseSource = { source, delaySamples };
        followedBand = handed;
    }
    void takesBandBackFrom (const SpectralStretch* unit, int delaySamples, HandedBand handed) noexcept
    {
        (handed == HandedBand::upper ? upperBandUnit : lowerBandUnit) = { unit, delaySamples };
    }

    // Frames whose input hop follows the pitch are by default the input read at speed. A unit
    // that cannot read (one rendering the upper band, whose frames cannot be parted by frequency
    // without the transform) makes them asAnalysed instead: with its analysis phases, which is
    // where reads leave every partial, turning its partials home first for as long as needed. A
    // unit heard only beside the other unit's vocoder frames (one rendering the lower band, which
    // frames read at speed keep) makes them as any other, in phase with those.
    enum class SpeedReads { read, asAnalysed, ignored };
    void setSpeedReads (SpeedReads mode) noexcept { speedReads = mode; }

    // A partial whose pitch moves is moved by its frequency at the frame's centre, carried on
    // from its mean over the last two hops where it moved the same way over both. Moved by its
    // mean over the last hop instead, which lags the centre by half a hop, its frames meet their
    // neighbours out of phase where a pitch shift moves them apart: the further, the longer the
    // frame, so units of a short frame may keep to the mean (see SplitResolutionStretch).
    void setFollowsPitchMotion (bool follows) noexcept { followsPitchMotion = follows; }

    // A resting unit keeps its input but makes no frames: silence, and no spectral history to
    // carry on from when it wakes. Once its last frames have sounded it is silent, and its
    // process may be given no outputs: there is nothing to write.
    void setResting (bool rest) noexcept { resting = rest; }
    bool isSilentAtRest() const noexcept { return resting && restedSamples >= block; }

    // Consumes inputSamples and produces outputSamples on every configured channel; any lengths,
    // zero included. Non-finite input samples are read as silence. When upperShares is given, it
    // receives per output sample the share of frames that left the upper band out (see setBand),
    // and lowerShares, when given, the share that left the lower band out (see setLowerHandOver).
    void process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                  float* upperShares = nullptr, float* lowerShares = nullptr) noexcept;

    // Where a call's output samples take their input from: output sample j from startOffset +
    // j * inputPerOutput input samples past the call's first. A call cut in pieces, each given the
    // whole call's rate and its own start, makes the frames the whole call would have made.
    struct CallMapping
    {
        double inputPerOutput = 0.0;
        double startOffset = 0.0;
    };
    void process (const float* const* inputs, int inputSamples, float* const* outputs, int outputSamples,
                  float* upperShares, float* lowerShares, CallMapping mapping) noexcept;

    // Output samples before the next frame is made; 0: at the start of the next call.
    int samplesUntilNextFrame() const noexcept { return untilNextFrame; }

    void reset() noexcept;

    int blockSamples() const noexcept { return block; }
    int intervalSamples() const noexcept { return interval; }
    int channels() const noexcept { return channelCount; }
    float transposeMultiplier() const noexcept { return multiplier; }
    float tonalityLimit() const noexcept { return tonality; }

private:
    // endFraction: how far the exact input position lies past analysisEnd, under half a sample.
    void analyseAndSynthesise (const float* const* inputs, std::int64_t analysisEnd, double endFraction) noexcept;
    bool gatherWindowedFrames (const float* const* inputs, std::int64_t analysisEnd, int analysisHop) noexcept;
    void planAttack (std::int64_t frameStart, int analysisHop) noexcept;
    void measureAttackEnergy() noexcept;
    int findAttack (int from) const noexcept;
    bool isAbrupt (int attackIndex) const noexcept;
    bool repeatsEarlierPulse (int attackIndex) const noexcept;
    int onsetWithin (int attackIndex, float before) const noexcept;
    void recordMissingCover() noexcept;
    bool isGated() const noexcept;
    float gateGain (int n) const noexcept;
    void followPeaks() noexcept;
    void rememberPeaks() noexcept;
    void estimateFrequencies (int analysisHop) noexcept;
    // The frequency in bins to move the peak at index i by, and records its motion for the next
    // frame; see setFollowsPitchMotion.
    double frequencyAtCentre (int i, int analysisHop, bool goesOn) noexcept;
    void rememberMotion (bool measured, int analysisHop) noexcept;
    double peakPosition (int peak) const noexcept;
    bool isOnset (float rise) const noexcept;
    bool isTonal (int peak) const noexcept;
    bool isBroad (int begin, int lobeFrom, int lobeTo, int end, float share) const noexcept;
    double attackTurn (double inBin, double outBin) const noexcept;
    FrequencyMap frequencyMap() const noexcept { return { multiplier, static_cast<double> (tonality) * block }; }
    double mapFrequency (double bin) const noexcept { return frequencyMap() (bin); }
    float randomPhase() noexcept;
    // How a move turns its bins: all by the region's rotor, or by the delay of the attack the
    // frame carries, exact in every bin. Bins that turn on at their own frequency are moved
    // apart from the regions (see advanceBins).
    enum class Turn
    {
        byRegion,
        delayingAttack
    };
    // Bins [from, to) of a region, moved up by shift bins, and by the fraction of a bin through
    // three taps (below, at, above the moved bin) when spread, or each to where its own
    // frequency maps when byOwnFrequency.
    struct RegionMove
    {
        int from, to, shift;
        bool spread;
        std::array<float, 3> taps;
        Turn turn;
        bool byOwnFrequency;
        FftBuffer<std::complex<float>>* source = nullptr; // the analysed spectra unless given
    };
    void moveRegion (const RegionMove& move, std::complex<float> rotor) noexcept;
    // Moves count bins of channel's spectrum in, binAt (i) turned by rotorAt (i) for i below
    // count in rising order, each to where its own frequency maps: raised, scaled by gain into
    // shifted; lowered, into gathered.
    template <typename BinAt, typename RotorAt>
    void moveToOwnTargets (int channel, const std::complex<float>* in, int count, BinAt binAt, RotorAt rotorAt, float gain) noexcept;
    // Carries the phase of bins [from, to), moved by their own frequency, on from the previous
    // frame into rotation, and queues them for moveTurningBins.
    void advanceBins (int from, int to, int analysisHop, float randomising) noexcept;
    // Moves the bins advanceBins queued this frame, from source.
    void moveTurningBins (FftBuffer<std::complex<float>>& source) noexcept;
    int ownTarget (int bin) const noexcept;
    void addGatheredBins() noexcept;
    void synthesise (int channel) noexcept;
    void readOnAtSpeed (std::int64_t analysisEnd, double endFraction) noexcept;
    int speedLineLength() const noexcept { return 2 * block; }
    bool addReadAtSpeed() noexcept;
    // The gain that gives back what the overlap-add loses; a frame that renders another band than
    // the one before (see setBand) differs from it by what it left out, and is not measured.
    float coherenceGain (float shapeCorrelation, bool sameBandAsBefore) noexcept;
    // Adds gain times the frame, frameSample (channel, n) for n in [0, block), to the overlap-add
    // at the output position; false, adding nothing, where the frame is not finite.
    template <typename FrameSample>
    bool overlapAdd (float gain, FrameSample frameSample) noexcept;
    bool addToOutput (float gain) noexcept;
    void prepareCoherenceGains();
    void prepareFractionTaps();
    // The shares a frame leaves to the other unit, by output sample.
    struct Shares
    {
        float* upper;
        float* lower;
    };
    void emit (float* const* outputs, Shares shares, int offset, int count) noexcept;
    void skipSilence (float* const* outputs, Shares shares, int offset, int count) noexcept;
    void recordUpperCover (std::int64_t analysisEnd) noexcept;
    // Whether the partials above the split lie apart enough for the other unit, and whether
    // too many of them lie close beside another (see upperPartials).
    struct UpperPartials
    {
        bool apart, crowded;
    };
    UpperPartials upperPartials() const noexcept;
    void startLowerBand() noexcept;
    void dropLowerBand() noexcept;
    bool leavesLowerBand() const noexcept { return handsOver && lowerSplitBin > 0.0; }
    bool leavesBandTo (HandedBand handed) const noexcept { return handed == HandedBand::upper ? handsOver : leavesLowerBand(); }
    struct PhasePartner
    {
        const SpectralStretch* unit = nullptr;
        int delay = 0; // samples this unit's input and output lag the partner's
    };
    double adoptedTurn (const PhasePartner& partner, double inBin, double outBin, std::int64_t analysisEnd) const noexcept;
    double carriedRotation (double inputFrequency, double outputFrequency, double outputCentre, double inputCentre) const noexcept;
    bool splitsBand() const noexcept;
    void chooseSplit() noexcept;
    bool keepsPartial (double outBin) const noexcept;
    void storeInputHistory (const float* const* inputs, int inputSamples) noexcept;
    void forgetSpectralHistory() noexcept;

    std::complex<float>* spectrum (FftBuffer<std::complex<float>>& buffer, int channel) noexcept
    {
        return buffer.data() + static_cast<std::size_t> (channel) * stride;
    }

    std::uint32_t seed;
    std::minstd_rand random;

    int channelCount = 0;
    int block = 0;
    int interval = 0;
    int bins = 0;
    std::size_t stride = 0;      // complex values per channel in the spectrum buffers
    std::size_t frameStride = 0; // samples per channel in the frame buffer
    float multiplier = 1.0f;
    float tonality = 1.0f;

    RealFft fft;
    SpectralPeaks peaks;
    SincInterpolator interpolator;
    std::vector<float> analysisWindow;
    std::vector<float> synthesisWindow; // includes the FFT scale and the overlap-add normalisation
    std::vector<float> inputHistory;    // channelCount x block, sample i at slot i mod block
    std::vector<float> rawFrames;       // channelCount x block, the analysed input in time order
    std::vector<float> differenceEnergy; // per sample of the frame, of all channels together
    std::vector<float> attackEnergy;    // per block of attackBlock samples of the frame
    std::vector<float> signalEnergy;    // the same blocks' own energy
    std::vector<float> channelEnergy;   // one channel's share of it, while it is summed
    std::vector<float> missingCover;    // share of the overlap-add left out by gates, by output slot
    std::vector<double> frameWeight;    // analysis x synthesis window: the frames' shares of each output sample
    std::vector<float> upperCover;      // share of the overlap-add whose upper band was left out, by output slot
    std::vector<float> lowerCover;      // the same for the lower band
    float crossover = 0.0f;             // fraction of the sample rate; 0: the whole band
    Band band = Band::below;
    double splitBin = 0.0;              // output bins
    double topBin = 0.0;                // output bins; 0: no top
    float bandTop = 0.0f;               // fraction of the sample rate
    LowerBandPlan lowerBand;
    double lowerSplitBin = 0.0;         // output bins: where this frame leaves the lower band out from; 0: it does not
    double lowerLeftBefore = 0.0;       // the same of the previous frame
    PhasePartner phaseSource, upperBandUnit, lowerBandUnit;
    HandedBand followedBand = HandedBand::lower;
    // Centre of the last frame with history, as the output and input positions it refers to.
    double frameOutputCentre = 0.0, frameInputCentre = 0.0;
    SpeedReads speedReads = SpeedReads::read;
    int handOverSpacing = 0;    // bins; see setBand
    bool handsOver = false;     // this frame leaves the upper band to the other unit
    bool handedOver = false;    // the frame before did
    bool handOverWanted = false;
    int crowdedFrames = 0; // frames in a row whose upper partials crowded, up to the number that keeps the band
    bool handOverAllowed = true;
    bool resting = false;
    int restedSamples = 0; // output samples the unit has rested for, up to a block
    float strongestAttackEnergy = 0.0f;
    // Set for each frame by planAttack.
    int gateStart = 0;        // this frame leaves out its samples from here on (none: block)...
    int gateEnd = 0;          // ...and before here (none: 0)
    double attackShift = 0.0; // delay that puts the attack this frame carries in its stretched place
    double attackOffset = 0.0; // where that attack lies in the analysed frame, from its centre
    bool carriesAttack = false;
    std::vector<float> gateGains; // per sample of the frame, while it is gated
    static constexpr std::int64_t noAttack = -(std::int64_t { 1 } << 40);
    std::int64_t lastCarriedAttack = noAttack; // input sample of the latest attack a frame carried
    std::vector<float> outputSum;       // channelCount x block, output sample i at slot i mod block
    FftBuffer<float> frames; // per channel: the windowed analysis frame, then the synthesised one
    FftBuffer<std::complex<float>> spectra, previousSpectra, shifted;
    NeighbourLobes neighbourLobes;
    // Lowered in pitch, bins moved by their own frequency land several to an output bin; they
    // gather here (channels x stride), with their powers, before they join shifted.
    std::vector<std::complex<float>> gathered;
    std::vector<float> gatheredPower;
    int gatheredFrom = 0, gatheredTo = 0; // output bins holding something
    std::vector<float> power, previousPower;
    std::vector<float> frequency;   // instantaneous frequency in bins, valid at peaks
    // By bin, valid at peaks: the frequency each partial moved by (see frequencyAtCentre), and
    // its slope over the last hop in bins per input sample, 0 where unmeasured.
    std::vector<float> centreFrequency, frequencySlope;
    // By bin, the last frame's: frequency measured by phase advance at its peaks, -1 elsewhere;
    // slope, 0 elsewhere.
    std::vector<float> previousFrequency, previousFrequencySlope;
    int previousAnalysisHop = 0;
    bool followsPitchMotion = true;
    std::vector<int> peakSources;   // by peak: the bin of the previous frame's peak it moved from
    std::vector<int> previousPeaks; // the previous frame's peak bins, previousPeakCount of them
    int previousPeakCount = 0;
    std::vector<std::complex<float>> binRotors; // by bin, for an attack's moves
    // The bins queued to turn on at their own frequency this frame, their angles and rotors.
    std::vector<int> turningBins;
    std::vector<float> turningAngles, turningCosines, turningSines;
    int turningCount = 0;
    std::vector<float> rotation, previousRotation;
    std::vector<int> binShift, previousBinShift; // whole bins each region moved by, by bin
    std::vector<float> synthesised, previousSynthesised; // channelCount x block, in output order
    static constexpr int coherenceSteps = 33;
    std::vector<float> coherenceGains; // by frame-to-frame coherence, 0 to 1
    float spreadGain = 1.0f;           // for bins turned at their own frequency; see prepareCoherenceGains
    // A partial carried on keeps the whole-bin move it had while the fraction left stays within
    // maxFraction. Near half a bin either move would do, but three taps cannot place a partial
    // there alike from both sides: flipping between them as a partial's vibrato swings about that
    // point would change its frames' shape from one frame to the next.
    static constexpr double maxFraction = 0.6875;
    static constexpr int fractionStepsPerBin = 256;
    static constexpr int fractionSteps = static_cast<int> (2.0 * maxFraction * fractionStepsPerBin);
    static double fractionOfStep (int step) noexcept { return static_cast<double> (step) / fractionStepsPerBin - maxFraction; }
    std::vector<float> fractionTaps; // three per step of the fractional bin move, -maxFraction to maxFraction
    std::vector<float> fractionCorrelation; // overlap correlation of a frame so shaped, to a plain one
    double windowCorrelation = 1.0;
    std::vector<float> overlapCross, overlapCurrent; // per overlapping sample; see prepareCoherenceGains
    float coherence = 1.0f; // frame-to-frame correlation, averaged; may read a little over 1
    static constexpr float coherenceSmoothing = 0.8f; // share of the average each frame keeps
    static constexpr double steepRise = 4.0; // overlap energy over the previous frame's that keeps a frame out of the average

    std::int64_t inputPosition = 0;
    std::int64_t outputPosition = 0;
    std::int64_t previousAnalysisEnd = 0;
    double previousExactEnd = 0.0;
    bool readAtSpeed = false; // this frame is the input read at the speed the pitch follows
    bool turnedAway = false;  // the last vocoder frame left some partial off its analysis phase
    int homingFramesLeft = 0; // vocoder frames that may yet turn partials home before the reads take over
    std::vector<float> speedRead;       // channelCount x speedLineLength(): the line read at speed
    int speedReadOffset = 0;            // where on the line this frame's read starts
    std::vector<float> speedReadWeight; // frameWeight as the read frames apply it
    double speedReadStart = 0.0;        // input position read for the frame's first output sample
    bool haveSpeedRead = false;   // speedRead holds the previous frame's read
    int untilNextFrame = 0;
    bool haveHistory = false;
    bool previousWasOnset = false;
    bool spectraHeld = true;    // whether the previous frame's spectra, power and rotations may hold anything
    bool synthesisHeld = true;  // whether previousSynthesised may
};
} // namespace spectral
