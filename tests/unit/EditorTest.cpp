// The editor object: its size from the saved scale, the tempo readouts it publishes, the key
// names it gives the views and the web link they open.
#include "support/EditorFixture.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "editor/EditorSize.h"
#include "support/FakeOpener.h"

#include <limits>

namespace
{
class EditorTest : public EditorFixture
{
};

TEST_F (EditorTest, SizeFollowsTheSavedScale)
{
    // Only two sizes come out: 742 x 446, and 1.5 times that, 1113 x 669. "1.5004" counts as 1.5,
    // while other numbers and texts that are no usable number fall back to scale 1.
    struct Case
    {
        std::optional<juce::String> saved;
        int width, height;
    };
    // The 1.5 cases assume the test display (1280 x 1024) or none at all: both fit 1113 x 669.
    const Case cases[] = {
        { std::nullopt, 742, 446 }, { "1.5004", 1113, 669 }, { "1.5", 1113, 669 }, { "1.2", 742, 446 },
        { "2", 742, 446 },          { "abc", 742, 446 },     { "inf", 742, 446 },  { "nan", 742, 446 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved.value_or ("(nothing saved)"));
        // Each case gets folders of its own, so a scale saved for one can't reach the next. They
        // must exist before the processor and the editor, and being declared first they are also
        // removed last.
        const PrivateUserFolders ownFolders;
        if (c.saved)
            ownFolders.saveScaleText (*c.saved);

        PluginProcessor freshProcessor;
        PluginProcessorEditor freshEditor (freshProcessor);
        EXPECT_EQ (freshEditor.getWidth(), c.width);
        EXPECT_EQ (freshEditor.getHeight(), c.height);
        // With nothing saved, the editor writes 1.0 itself. Otherwise the text stays as it was,
        // even "1.5004" or "abc", although the size doesn't follow it literally.
        if (! c.saved)
            EXPECT_EQ (ownFolders.savedScaleText().getDoubleValue(), 1.0) << "an empty setting is replaced by 1.0";
        else
            EXPECT_EQ (ownFolders.savedScaleText(), *c.saved) << "a saved text is only read";
    }
}

TEST (EditorSize, ScaledWindowNeedsEightyPointsOfRoomEachWay)
{
    struct Case
    {
        float scale;
        int width, height;
        bool fits;
    };
    // At scale 1 the area must be at least 742 + 80 = 822 wide and 446 + 80 = 526 high; at 1.5 it
    // is 1193 by 749. The exact limits fit, and one point less in either direction doesn't.
    const Case cases[] = {
        { 1.5f, 1192, 900, false }, { 1.5f, 1193, 749, true }, { 1.5f, 1193, 748, false },
        { 1.0f, 821, 526, false },  { 1.0f, 822, 525, false }, { 1.0f, 822, 526, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (EditorSize::fitsUserArea (c.scale, { 0, 0, c.width, c.height }), c.fits) << c.scale << " in " << c.width << " x " << c.height;
}

TEST_F (EditorTest, TempoReadoutsFollowModeSpeedAndStretch)
{
    struct Case
    {
        int mode;
        float speed, stretch;
        float tempo;
    };
    // The tempo starts from 120. Speed counts in semitones, so -12 halves it to 60 in Simple and
    // Chop mode, where the stretch is ignored. In Stretch mode only the stretch counts: 120 x 0.5
    // = 60.
    const Case cases[] = {
        { PlaybackMode::stretch, -7.0f, 0.5f, 60.0f }, // the speed plays no part in Stretch mode
        { PlaybackMode::simple, -12.0f, 0.5f, 60.0f },
        { PlaybackMode::chop, -12.0f, 1.0f, 60.0f },
        { PlaybackMode::simple, 0.0f, 0.5f, 120.0f },
    };
    openEditor();
    for (const auto& c : cases)
    {
        TestAccess::sharedState (processor).playbackMode.store (c.mode);
        render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (c.speed));
        render::floatParameter (processor, HostParameter::stretch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::stretch)->convertTo0to1 (c.stretch));
        // The first three cases all expect 60, so a value left by the case before could pass for a
        // fresh one. Clearing it makes sure that this tick wrote it.
        TestAccess::sharedState (processor).effectiveTempo.store (0.0f);
        tick();
        EXPECT_FLOAT_EQ (processor.state().effectiveTempo.load(), c.tempo) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (processor.state().resultingTempo.load(), c.tempo) << "mode " << c.mode;
    }
}

TEST_F (EditorTest, ResultingTempoFollowsTheLiveSpindownRateOnlyOnceTheEngineIsBuilt)
{
    openEditor();
    TestAccess::sharedState (processor).spindownEngine.store (SpindownEngineKind::varispeed);
    render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (-12.0f));
    // The spindown is switched on before the host has prepared anything, so the first tick meets a
    // spindown without an engine to read a rate from.
    render::toggleParameter (processor, HostParameter::spindown)->setValueNotifyingHost (1.0f);

    tick();
    ASSERT_TRUE (processor.engine().readouts().isNotBuilt.load());
    // The speed of -12 halves 120 to 60, with no spindown factor applied.
    EXPECT_FLOAT_EQ (processor.state().resultingTempo.load(), 60.0f) << "nothing spins before the engine exists";

    host.prepare (44100.0, 512);
    host.playHead->setPlaying (true);
    // 40 blocks of 512 samples are 20480 samples, just under half a second at 44100. By then the
    // rate has begun to fall but has not reached zero, as the two assertions below confirm.
    for (int block = 0; block < 40; ++block)
        host.runBlock();
    // No audio runs between this read and the tick, so the editor computes with the same rate.
    const float rate = processor.engine().getVarispeedSpindown().rateCopy.load();
    ASSERT_LT (rate, 1.0f);
    ASSERT_GT (rate, 0.0f);

    tick();
    // The spindown leaves the effective tempo alone and scales only the resulting one.
    EXPECT_FLOAT_EQ (processor.state().effectiveTempo.load(), 60.0f);
    EXPECT_FLOAT_EQ (processor.state().resultingTempo.load(), 60.0f * rate);
}

TEST_F (EditorTest, KeyNamesFollowKeyPitchAndSpeed)
{
    struct Case
    {
        int32_t key;
        int mode;
        float speed, pitch;
        const char* text;
    };
    constexpr auto maxKey = std::numeric_limits<int32_t>::max();
    // Key, pitch and, outside Stretch mode, speed add up to one position in semitones. A sum
    // within 0.2 of a whole semitone gets one name (0.8 gives C#), and one 0.3 or more away gets
    // both neighbours (-1.6 lies between Bb at -2 and B at -1). In the Chop case 4 - 12 + 12 = 4,
    // which is E.
    const Case cases[] = {
        { 0, PlaybackMode::simple, 0.0f, 0.3f, "C / C#" },
        { 0, PlaybackMode::simple, 0.0f, -0.3f, "B / C" },
        { 0, PlaybackMode::simple, 0.0f, 0.8f, "C#" },
        { 0, PlaybackMode::simple, 0.0f, -1.6f, "Bb / B" },
        { 0, PlaybackMode::simple, 0.0f, 0.1f, "C" },
        { 0, PlaybackMode::simple, 0.0f, -0.9f, "B" },
        { 0, PlaybackMode::simple, -2.0f, 0.0f, "Bb" },
        { 0, PlaybackMode::stretch, -2.0f, 0.0f, "C" }, // the speed leaves the key alone in Stretch mode
        { 4, PlaybackMode::chop, -12.0f, 12.0f, "E" },
        { maxKey, PlaybackMode::simple, 0.0f, 0.3f, "G / G#" }, // no overflow past the largest key
    };
    openEditor();
    for (const auto& c : cases)
    {
        TestAccess::sharedState (processor).originalKey.store (c.key);
        TestAccess::sharedState (processor).playbackMode.store (c.mode);
        render::floatParameter (processor, HostParameter::speed)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::speed)->convertTo0to1 (c.speed));
        render::floatParameter (processor, HostParameter::pitch)->setValueNotifyingHost (render::floatParameter (processor, HostParameter::pitch)->convertTo0to1 (c.pitch));
        // No tick is needed, because the text is worked out from the current values at the time of
        // the call.
        EXPECT_EQ (editor->getCurrentKeyText(), c.text) << "key " << c.key << " pitch " << c.pitch << " speed " << c.speed;
    }

    // Negative keys wrap upwards: -1 is B and -24, two octaves down, is C again. 13 is one past
    // the octave, so C#.
    const std::pair<int32_t, const char*> originalKeys[] = { { 0, "C" }, { -1, "B" }, { 13, "C#" }, { -24, "C" }, { maxKey, "G" } };
    for (const auto& [key, name] : originalKeys)
    {
        TestAccess::sharedState (processor).originalKey.store (key);
        EXPECT_EQ (editor->getOriginalKeyName(), name) << key;
    }
}

TEST_F (EditorTest, ClosingDuringADragEndsTheParameterGesturesButNotTheSpindownOne)
{
    openEditor();
    // Listening starts before the gestures open, so the count of ends below covers everything the
    // closing editor sends.
    listenToHost();
    // The parameters belong to the processor, so this reference stays valid after the editor is
    // gone.
    auto& parameters = processor.hostParameters();
    parameters.openGesture (HostParameter::speed);
    parameters.openGesture (HostParameter::spindown);

    editor.reset();
    EXPECT_FALSE (parameters.isGestureOpen (HostParameter::speed));
    EXPECT_TRUE (parameters.isGestureOpen (HostParameter::spindown));
    EXPECT_EQ (notices.gestureEnds, 1);
    // The editor rightly left this gesture open, so the test ends it itself.
    parameters.closeGestureIfOpen (HostParameter::spindown);
}

TEST (EditorWebLink, OpensTheProductPageTaggedWithWhereTheClickCameFrom)
{
    // Must exist before the link is opened, so that the call goes to the fake and no browser
    // starts.
    const FakeOpener opener;
    PluginProcessorEditor::openWebLink ("info bar & more");

    const auto call = opener.onlyCall();
    EXPECT_EQ (FakeOpener::argumentCount (call), "1");
    // The space and the ampersand have to arrive percent-encoded, as %20 and %26. A bare ampersand
    // would end the value and begin another query parameter.
    EXPECT_EQ (FakeOpener::firstArgument (call), ServicesTestSupport::webLinkAddress ("info%20bar%20%26%20more"));
}
} // namespace
