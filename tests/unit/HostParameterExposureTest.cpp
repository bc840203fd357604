/*
 * Builds a fresh PluginProcessor and compares its parameter list, entry by entry, with a fixed
 * table of what a host sees. The table holds identity, range, default and step data for a
 * parameter, along with pairs of normalised position and displayed text. The loop checks the
 * properties first, then runs those pairs from position to text and back. Table and processor are
 * matched by position, so the order of the rows is part of what is tested.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// The host parameters exactly as the processor hands them to a host: sessions, automation lanes
// and the bundles' descriptions depend on every one of these answers, so none may drift.
namespace
{
struct ShownValue
{
    float normalised;
    const char* text;
};

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, interval, skew;
    float defaultNormalised;
    bool isBoolean;
    int numSteps; // 0: the framework's default for a continuous parameter
    // The first entry has to belong to position 0.0, because the short-field check at the end of
    // the loop reuses its text.
    ShownValue shown[4];
};

// Texts follow from start + position x (end - start): Pitch at 0.3 is -12 + 0.3 x 24 = -4.8.
const ExpectedParameter expectedParameters[] = {
    { "Speed_speedSemitone", "Speed Semitone", -12.0f, 0.0f, 0.00001f, 1.0f, 1.0f, false, 0,
      { { 0.0f, "-12.00000" }, { 0.25f, "-9.00000" }, { 0.5f, "-6.00000" }, { 1.0f, "0.00000" } } },
    { "Pitch_pitchSemitone", "Pitch Semitone", -12.0f, 12.0f, 0.00001f, 1.0f, 0.5f, false, 0,
      { { 0.0f, "-12.00000" }, { 0.3f, "-4.80000" }, { 0.5f, "0.00000" }, { 1.0f, "12.00000" } } },
    { "Spindown_isSpinningDown", "Spin Down", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, true, 2,
      { { 0.0f, "Off" }, { 0.49f, "Off" }, { 0.5f, "On" }, { 1.0f, "On" } } },
    { "Stretch_stretchFactor", "Stretch Factor", 0.5f, 1.0f, 0.00001f, 1.0f, 1.0f, false, 0,
      { { 0.0f, "0.50000" }, { 0.25f, "0.62500" }, { 0.5f, "0.75000" }, { 1.0f, "1.00000" } } },
};
} // namespace

TEST (HostParameterExposure, TheProcessorExposesTheFourParametersAsHostsKnowThem)
{
    PluginProcessor processor;
    const auto& parameters = processor.getParameters();
    // Stops the test on a size mismatch, since the loop would otherwise index past the end of the
    // table.
    ASSERT_EQ (parameters.size(), static_cast<int> (std::size (expectedParameters)));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (1024), expected.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, expected.start);
        EXPECT_EQ (range.end, expected.end);
        EXPECT_EQ (range.interval, expected.interval);
        EXPECT_EQ (range.skew, expected.skew);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_EQ (parameter->getDefaultValue(), expected.defaultNormalised);
        EXPECT_EQ (parameter->getValue(), expected.defaultNormalised) << "a fresh instance starts at the default";
        EXPECT_EQ (parameter->isBoolean(), expected.isBoolean);
        EXPECT_EQ (parameter->isDiscrete(), expected.isBoolean);
        EXPECT_EQ (parameter->getNumSteps(), expected.numSteps != 0 ? expected.numSteps : juce::AudioProcessor::getDefaultNumParameterSteps());

        for (const auto& shown : expected.shown)
        {
            SCOPED_TRACE (shown.normalised);
            EXPECT_EQ (parameter->getText (shown.normalised, 1024), shown.text);
            // Compared with the snapped position, not the raw one: 0.49 of Spin Down snaps to 0,
            // so "Off" has to read back as 0.0 and not 0.49.
            EXPECT_EQ (parameter->getValueForText (shown.text), parameter->convertTo0to1 (parameter->convertFrom0to1 (shown.normalised)));
        }
        // For example "-12.00000" becomes "-12", while "Off" already fits.
        EXPECT_EQ (parameter->getText (0.0f, 3), juce::String (expected.shown[0].text).substring (0, 3)) << "a short field cuts the text";
    }
}
