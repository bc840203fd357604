/*
 * Passes the preset name typed so far to the save handler, when one is set, without checking it.
 */
#include "dialogs/SavePresetDialog.h"

KDSavePresetDialog::KDSavePresetDialog (juce::Component* owner)
    : ValueDialogFrame ("Save Preset", "Specify the name of the preset.", owner,
                        { "Preset Name", "savePresetNameInput", "savePresetCancelButton", "savePresetSaveButton" })
{
}

void KDSavePresetDialog::save()
{
    if (onSave)
        onSave (value);
}
