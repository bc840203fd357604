#pragma once

#include "sections/SectionArt.h"
#include "sections/SectionButtons.h"
#include "sections/SectionSlider.h"
#include "sections/ValueReadout.h"
#include "widgets/SliderLooks.h"

// An embedded picture: its bytes and their count, as the resource compiler declares them.
struct EmbeddedArt
{
    const char* data;
    int size;
};

// One value of a mode panel: a title, a large readout between a down and an up arrow, an
// invisible value button over the readout that asks for the value's dialog, a unit label and a
// slider under it. The column holds the pieces and follows its parameter; its panel places and
// paints them, so the two-column panels (Simple, Stretch) and the Chop panel, which puts two
// columns beside its window selector, share it.
//
// To plug a value in: describe it by a Row, make the column with its panel, and call the three
// create methods from the panel's constructor in the order its children should stack.
class ValueColumn
{
public:
    // The two slider looks draw alike; the names say which slider a look belongs to.
    enum class SliderLook
    {
        speed,
        pitch
    };

    struct Row
    {
        EmbeddedArt title;
        EmbeddedArt unitLabel;
        std::pair<ArrowRow, ArrowRow> arrows; // down, up
        ValueButtonRow valueButton;
        SectionSliderKnobs slider;
        SliderLook look = SliderLook::speed;
        // Writes the slider's hint; runs only while the panel exists.
        std::function<void()> updateSliderHint;
    };

    // Loads the art; the children come from the create methods.
    ValueColumn (juce::Component& panel, EditContext&, Row);
    ~ValueColumn();

    // Each makes its children and adds them to the panel.
    void createArrows (const SectionArrowArt&, const juce::Font& valueFont);
    void createValueButton (const juce::Font& valueFont);
    void createSlider();

    // One tick of a panel's poll for all its columns. Each slider is set to its parameter's
    // value without notification whenever it stands elsewhere, whatever the last tick read: an
    // edit and its undo between two ticks leave the value as last polled while the edit moved
    // the thumb. When a value differs from the one shown, the readout's old and new areas in the
    // column are repainted. Once any slider moved, the hint on the line is written afresh when
    // one of these sliders wrote it (a hint may tell another column's value: the total pitch
    // counts the speed). A host may put any value into a parameter; the slider (and its look's
    // image caches) only ever sees finite ones, while the readout shows whatever it holds.
    static void followAll (const ValueReadout&, std::initializer_list<std::pair<ValueColumn*, ValueReadout::Column>> columns);

    // The value as last polled: what the readout shows.
    float shownValue() const noexcept { return lastValue; }

    // The parameter's value now. An edit changes it at once, while the readout follows at the
    // next poll, so a hint written right after an edit reads this.
    float currentValue() const { return edit.parameterValue (row.slider.parameter->which); }

    static constexpr float valueButtonWidth = 120.0f;
    static constexpr float valueButtonHeight = 40.0f;
    static constexpr float sliderWidth = 209.0f;
    static constexpr float sliderY = 149.0f;

    std::unique_ptr<juce::Drawable> title;
    std::unique_ptr<juce::Drawable> unitLabel;
    std::unique_ptr<SvgButton> downArrow;
    std::unique_ptr<SvgButton> upArrow;
    std::unique_ptr<SvgButton> valueButton;
    std::unique_ptr<WrenSlider> slider;

private:
    // This column's part of a tick; true when the slider moved.
    bool follow (const ValueReadout&, ValueReadout::Column column);

    juce::Component& panel;
    EditContext& edit;
    Row row;
    std::unique_ptr<juce::Drawable> valueFace;
    std::unique_ptr<SoftTrackSliderLook> look;
    std::shared_ptr<SectionSliderHint> sliderHint;
    bool isDragging = false;
    float lastValue;
    ReadoutArea readoutArea;

    JUCE_DECLARE_NON_COPYABLE (ValueColumn)
};
