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

    // One tick of the panel's poll. The slider is set to the parameter's value without
    // notification whenever it stands elsewhere, whatever the last tick read: an edit and its
    // undo between two ticks leave the value as last polled while the edit moved the thumb.
    // When the value differs from the one shown, the readout's old and new areas in `column`
    // are repainted. A host may put any value into a parameter; the slider (and its look's image
    // caches) only ever sees finite ones, while the readout shows whatever it holds. True when
    // the slider moved.
    bool follow (const ValueReadout&, ValueReadout::Column column);

    // After a tick moved a slider of the panel: the hint on the line, when this column's slider
    // wrote it, tells the values as they are now.
    void rewriteSliderHintIfShown();

    // The value as last polled: what the readout shows.
    float shownValue() const noexcept { return lastValue; }

    // The parameter's value now. An edit changes it at once, while the readout follows at the
    // next poll, so a hint written right after an edit reads this.
    float currentValue() const { return row.slider.parameter->valueIn (edit); }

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
