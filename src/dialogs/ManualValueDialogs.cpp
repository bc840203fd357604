/*
 * The five number dialogs share one class and differ only in a table row. A request is looked up
 * in that table, and the dialog built for it keeps a reference to its row and gives the row's
 * texts to the frame. Typed text then updates `value`, and saving passes `value` to the handler.
 */
#include "dialogs/ManualValueDialogs.h"

#include "dialogs/NumberInput.h"
#include "services/DecimalText.h"

namespace
{
// The stretch dialog names its range, as the parameter declares it.
juce::String stretchRangeMessage()
{
    const auto& range = parameterInfo (HostParameter::stretch).range;
    return "Specify the desired stretch factor, from " + formatTwoDecimals (static_cast<double> (range.lowest)) + " to "
         + formatTwoDecimals (static_cast<double> (range.highest)) + ".";
}
} // namespace

// The table is built on the first call and lives until the program ends, so pointers and
// references to its rows stay good for as long as a dialog needs them.
const std::array<ManualValueDialog::Row, 5>& manualValueDialogRows()
{
    // The chop dialogs edit the Simple mode's speed and pitch under titles of their own.
    static const std::array<ManualValueDialog::Row, 5> rows { {
        { DialogRequest::manualSpeed, "Manual Speed Edit", "Specify the desired speed in semitones.",
          { "New Speed (Semitones)", "manualSpeedInput", "manualSpeedCancelButton", "manualSpeedSaveButton" }, &parameterInfo (HostParameter::speed) },
        { DialogRequest::manualPitch, "Manual Pitch Edit", "Specify the desired pitch in semitones.",
          { "New Pitch (Semitones)", "manualPitchInput", "manualPitchCancelButton", "manualPitchSaveButton" }, &parameterInfo (HostParameter::pitch) },
        { DialogRequest::manualChopSpeed, "Manual Chop Speed Edit", "Specify the desired chop speed in semitones.",
          { "New Chop Speed (Semitones)", "manualChopSpeedInput", "manualChopSpeedCancelButton", "manualChopSpeedSaveButton" },
          &parameterInfo (HostParameter::speed) },
        { DialogRequest::manualChopPitch, "Manual Chop Pitch Edit", "Specify the desired chop pitch in semitones.",
          { "New Chop Pitch (Semitones)", "manualChopPitchInput", "manualChopPitchCancelButton", "manualChopPitchSaveButton" },
          &parameterInfo (HostParameter::pitch) },
        { DialogRequest::manualStretch, "Manual Stretch Edit", stretchRangeMessage(),
          { "New Stretch (Factor)", "manualStretchInput", "manualStretchCancelButton", "manualStretchSaveButton" }, &parameterInfo (HostParameter::stretch) },
    } };
    return rows;
}

const ManualValueDialog::Row* findManualValueDialogRow (DialogRequest request)
{
    for (const auto& row : manualValueDialogRows())
        if (row.request == request)
            return &row;
    return nullptr;
}

// Only a reference to the row is kept, so the row must outlive the dialog; the rows of the table
// do.
ManualValueDialog::ManualValueDialog (const Row& rowToShow, juce::Component* owner)
    : ValueDialogFrame (rowToShow.title, rowToShow.message, owner, rowToShow.ids),
      row (rowToShow)
{
}

juce::String ManualValueDialog::initialText() const
{
    // Six significant digits; what the text reads back as is what an untouched Save applies.
    return juce::String (value);
}

void ManualValueDialog::textChanged (const juce::String& typed)
{
    // Text that is no number leaves the last good value in place. Typing "1.5" passes through "1",
    // "1." and "1.5", which gives 1, still 1, then 1.5; an emptied box also keeps the last number.
    if (const auto number = parseNumberInput (typed))
        value = *number;
}

void ManualValueDialog::save()
{
    // Calling an empty std::function throws, so without a handler a save does nothing.
    if (onSave)
        onSave (value);
}
