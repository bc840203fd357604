// A speed slider wired into a real editor the way the control sections wire theirs, dragged by
// pointer events: the whole drag previews live inside one host gesture and lands as one undo step.
#include "PeerMouse.h"
#include "support/TestAccess.h"
#include "render/HostParameterAccess.h"

#include "support/EditorFixture.h"
#include "widgets/SliderLooks.h"
#include "widgets/WrenSlider.h"

namespace
{
// The section's side of the contract: drag start opens the gesture and keeps the start value,
// value changes preview while dragging (else edit at once), drag end commits.
struct WiredSpeedSlider
{
    PluginProcessorEditor& editor;
    SpeedSliderCLAF look;
    WrenSlider slider;
    bool dragging = false;

    explicit WiredSpeedSlider (PluginProcessorEditor& editorToUse)
        : editor (editorToUse)
    {
        slider.setRange (-12.0, 0.0, 0.01);
        slider.setValue (0.0, juce::dontSendNotification);
        slider.setLookAndFeel (&look);
        slider.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        slider.snapPoints = { 0.0 };
        slider.snapTolerance = (double) 0.49f;

        slider.onDragStart = [this]
        {
            if (dragging)
                return;
            dragging = true;
            editor.beginParameterDrag (HostParameter::speed);
        };
        slider.onValueChange = [this]
        {
            const auto value = (float) slider.getValue();
            if (dragging)
                editor.previewParameter (HostParameter::speed, value);
            else
                editor.changeParameter (HostParameter::speed, false, true, value);
        };
        slider.onDragEnd = [this]
        {
            if (dragging)
            {
                dragging = false;
                editor.commitParameterDrag (HostParameter::speed);
            }
        };

        slider.setBounds (20, 100, 209, 40);
        editor.addAndMakeVisible (slider);
    }

    ~WiredSpeedSlider() { slider.setLookAndFeel (nullptr); }

    // Where a value lies on the slider, in the editor's coordinates.
    juce::Point<float> pointFor (double value) const
    {
        return { (float) slider.getX() + slider.getPositionOfValue (value), (float) slider.getBounds().getCentreY() };
    }
};

class SliderEditPath : public EditorFixture
{
protected:
    void SetUp() override
    {
        openEditor();
        listenToHost();
        speed = std::make_unique<WiredSpeedSlider> (*editor);
        mouse = std::make_unique<PeerMouse> (*editor, juce::Point<int> (400, 20));
        ASSERT_FALSE (TestAccess::undoManager (*editor).canUndo());
    }

    void TearDown() override
    {
        mouse.reset();
        speed.reset();
    }

    // Presses at the thumb, drags through `stops` and releases at the last one.
    void drag (std::initializer_list<double> stops)
    {
        mouse->moveTo (speed->pointFor (0.0));
        mouse->press (speed->pointFor (0.0), juce::ModifierKeys::leftButtonModifier);
        for (const auto value : stops)
        {
            mouse->moveTo (speed->pointFor (value), juce::ModifierKeys::leftButtonModifier);
            seenDuringDrag.push_back (render::floatParameter (processor, HostParameter::speed)->get());
        }
        mouse->release (speed->pointFor (*(stops.end() - 1)));
    }

    std::unique_ptr<WiredSpeedSlider> speed;
    std::unique_ptr<PeerMouse> mouse;
    std::vector<float> seenDuringDrag;
};
} // namespace

TEST_F (SliderEditPath, ADragIsPreviewedLiveAndCommittedAsOneStep)
{
    drag ({ -2.0, -4.0, -5.0 });

    EXPECT_EQ (seenDuringDrag, (std::vector<float> { -2.0f, -4.0f, -5.0f })) << "the parameter follows the drag";
    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), -5.0f);
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 1);
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::speed));

    ASSERT_TRUE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (TestAccess::undoManager (*editor).getUndoDescription(), "Speed Change");
    TestAccess::undoManager (*editor).undo();
    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo()) << "the whole drag was one step";
}

TEST_F (SliderEditPath, ADragBackToItsStartRecordsNothingButEndsTheGesture)
{
    drag ({ -3.0, -5.0, 0.0 });

    EXPECT_EQ (render::floatParameter (processor, HostParameter::speed)->get(), 0.0f);
    EXPECT_FALSE (TestAccess::undoManager (*editor).canUndo());
    EXPECT_EQ (notices.gestureBegins, 1);
    EXPECT_EQ (notices.gestureEnds, 1);
    EXPECT_FALSE (processor.hostParameters().isGestureOpen (HostParameter::speed));
}
