// The `dialogs` page: every dialog as it opens over the editor, at 1x and at the 1.5x scale.
#include "SnapshotPages.h"

#include "dialogs/CopyrightDialog.h"
#include "dialogs/ManualValueDialogs.h"
#include "dialogs/SavePresetDialog.h"
#include "dialogs/TempoTargetDialog.h"

namespace
{
struct DialogPicture
{
    const char* name;
    // A factory rather than a dialog, so each scale paints a freshly built one.
    std::function<std::unique_ptr<DialogFrame>()> make;
};

template <typename DialogType>
std::function<std::unique_ptr<DialogFrame>()> manualDialog (float startValue)
{
    // startValue is captured by copy because the function is stored in the table and runs long
    // after this call has returned. The value is set before paintDialog() calls
    // createComponents(), so it is already there when the components are built.
    return [startValue] {
        auto dialog = std::make_unique<DialogType> (nullptr);
        dialog->value = startValue;
        return std::unique_ptr<DialogFrame> (std::move (dialog));
    };
}

template <typename DialogType>
std::function<std::unique_ptr<DialogFrame>()> plainDialog()
{
    return [] { return std::unique_ptr<DialogFrame> (std::make_unique<DialogType> (nullptr)); };
}

const DialogPicture pictures[] = {
    { "tempo-target", plainDialog<KDTempoTargetDialog>() },
    { "licence-agreement", plainDialog<KDCopyrightDialog>() },
    { "save-preset", plainDialog<KDSavePresetDialog>() },
    { "manual-speed", manualDialog<KDManualSpeedEditDialog> (0.0f) },
    { "manual-pitch", manualDialog<KDManualPitchEditDialog> (-3.5f) },
    { "manual-chop-speed", manualDialog<KDManualChopSpeedEditDialog> (-12.0f) },
    { "manual-chop-pitch", manualDialog<KDManualChopPitchEditDialog> (1.0f) },
    { "manual-stretch", manualDialog<KDManualStretchEditDialog> (0.75f) },
};

// Builds the dialog as the host does before showing it, and paints it.
juce::Image paintDialog (const DialogPicture& picture, float scale)
{
    auto dialog = picture.make();
    dialog->setOpaque (false);
    dialog->desktopScale = scale;
    dialog->setEscapeKeyCancels (false);
    dialog->createComponents();
    dialog->createButtons();
    dialog->installLooks();
    dialog->setVisible (true);
    // Gives timers and posted messages time to run before the picture is taken.
    snapshot::runTimers (50);
    // The scale enlarges the image, not the dialog's bounds: a width of 400 gives 600 pixels at
    // 1.5.
    return dialog->createComponentSnapshot (dialog->getLocalBounds(), true, scale);
}

bool writeDialogs (const juce::File& folder)
{
    for (const auto& picture : pictures)
        for (const auto& [scale, suffix] : { std::pair { 1.0f, "@1x.png" }, std::pair { 1.5f, "@1.5x.png" } })
            if (! snapshot::writeImage (paintDialog (picture, scale), folder.getChildFile (juce::String ("dialogs-") + picture.name + suffix)))
                return false;
    return true;
}

// Constructing this object adds the page to the registry, so no other code here has to call
// writeDialogs().
const snapshot::PageRegistration dialogsPage { "dialogs", writeDialogs };
} // namespace
