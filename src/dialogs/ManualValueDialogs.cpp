#include "dialogs/ManualValueDialogs.h"

#include "dialogs/NumberInput.h"
#include "services/DecimalText.h"

namespace
{
juce::String stretchRangeMessage()
{
    constexpr double lowestStretch = 0.5;
    constexpr double highestStretch = 1.0;
    return "Specify the desired stretch factor, from " + formatTwoDecimals (lowestStretch) + " to "
         + formatTwoDecimals (highestStretch) + ".";
}
} // namespace

ManualValueDialog::ManualValueDialog (const Texts& dialogTexts, juce::Component* owner)
    : ValueDialogFrame (dialogTexts.title, dialogTexts.message, owner, dialogTexts.ids)
{
}

juce::String ManualValueDialog::initialText() const
{
    // Six significant digits; what the text reads back as is what an untouched Save applies.
    return juce::String (value);
}

void ManualValueDialog::textChanged (const juce::String& typed)
{
    if (const auto number = parseNumberInput (typed))
        value = *number;
}

void ManualValueDialog::save()
{
    if (onSave)
        onSave (value);
}

KDManualSpeedEditDialog::KDManualSpeedEditDialog (juce::Component* owner)
    : ManualValueDialog ({ "Manual Speed Edit",
                           "Specify the desired speed in semitones.",
                           { "New Speed (Semitones)", "manualSpeedInput", "manualSpeedCancelButton", "manualSpeedSaveButton" } },
                         owner)
{
}

KDManualPitchEditDialog::KDManualPitchEditDialog (juce::Component* owner)
    : ManualValueDialog ({ "Manual Pitch Edit",
                           "Specify the desired pitch in semitones.",
                           { "New Pitch (Semitones)", "manualPitchInput", "manualPitchCancelButton", "manualPitchSaveButton" } },
                         owner)
{
}

KDManualChopSpeedEditDialog::KDManualChopSpeedEditDialog (juce::Component* owner)
    : ManualValueDialog ({ "Manual Chop Speed Edit",
                           "Specify the desired chop speed in semitones.",
                           { "New Chop Speed (Semitones)", "manualChopSpeedInput", "manualChopSpeedCancelButton",
                             "manualChopSpeedSaveButton" } },
                         owner)
{
}

KDManualChopPitchEditDialog::KDManualChopPitchEditDialog (juce::Component* owner)
    : ManualValueDialog ({ "Manual Chop Pitch Edit",
                           "Specify the desired chop pitch in semitones.",
                           { "New Chop Pitch (Semitones)", "manualChopPitchInput", "manualChopPitchCancelButton",
                             "manualChopPitchSaveButton" } },
                         owner)
{
}

KDManualStretchEditDialog::KDManualStretchEditDialog (juce::Component* owner)
    : ManualValueDialog ({ "Manual Stretch Edit",
                           stretchRangeMessage(),
                           { "New Stretch (Factor)", "manualStretchInput", "manualStretchCancelButton", "manualStretchSaveButton" } },
                         owner)
{
}
