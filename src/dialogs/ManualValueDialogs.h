#pragma once

#include "dialogs/DialogFrame.h"
#include "editor/EditContext.h"

#include <array>

// A dialog that asks for one number. `value` starts at the value being edited and follows every
// text that reads as a number; Save hands it on unchanged (the receiver limits it to its range).
class ManualValueDialog : public ValueDialogFrame
{
public:
    // What tells the five dialogs apart: the request that opens one, its texts and control IDs,
    // and the parameter it edits (whose value it starts from and whose helper its Save calls).
    struct Row
    {
        DialogRequest request;
        juce::String title;
        juce::String message;
        ValueDialogTexts ids;
        const HostParameterInfo* parameter;
    };

    ManualValueDialog (const Row&, juce::Component* owner);

    const Row& row;
    std::function<void (float)> onSave;
    float value = 0.0f;

protected:
    juce::String initialText() const override;
    void textChanged (const juce::String&) override;
    void save() override;
};

// The manual value dialogs, one row each, in the order the dialog host examines their requests.
const std::array<ManualValueDialog::Row, 5>& manualValueDialogRows();

// The row of the dialog a request opens; null when the request opens no manual value dialog.
const ManualValueDialog::Row* findManualValueDialogRow (DialogRequest);

// One row's dialog under a class name of its own.
template <DialogRequest request>
class ManualValueDialogOf : public ManualValueDialog
{
public:
    explicit ManualValueDialogOf (juce::Component* owner) : ManualValueDialog (*findManualValueDialogRow (request), owner) {}
};

using KDManualSpeedEditDialog = ManualValueDialogOf<DialogRequest::manualSpeed>;
using KDManualPitchEditDialog = ManualValueDialogOf<DialogRequest::manualPitch>;
using KDManualChopSpeedEditDialog = ManualValueDialogOf<DialogRequest::manualChopSpeed>;
using KDManualChopPitchEditDialog = ManualValueDialogOf<DialogRequest::manualChopPitch>;
using KDManualStretchEditDialog = ManualValueDialogOf<DialogRequest::manualStretch>;
