#pragma once

#include <cstddef>

// The dialogs a view can ask for. Each has its request flag in the window requests (see
// editor/WindowRequests.h), which outlive the window: a view raises it, the dialog host opens the dialog on a rising flag and
// closes it on a falling one, and only the dialog's own buttons take it down. Listed in the
// order the host examines them.
enum class DialogRequest
{
    tempoTarget,
    copyright,
    savePreset,
    manualSpeed,
    manualPitch,
    manualChopSpeed,
    manualChopPitch,
    manualStretch
};

inline constexpr size_t numDialogRequests = 8;
