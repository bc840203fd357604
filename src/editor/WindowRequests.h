#pragma once

#include "editor/DialogRequest.h"

#include <array>
#include <utility>

// What the editor's window raises that must outlive the window: the dialog request flags and
// whether the ad banner holds an ad. The processor keeps the one instance and hands it to every
// editor it makes, since a host may close the window and open a new one at any time; no audio
// code touches it. Message thread only.
class WindowRequests
{
public:
    bool isDialogRequested (DialogRequest which) const noexcept { return dialogs[index (which)]; }
    void requestDialog (DialogRequest which) noexcept { dialogs[index (which)] = true; }

    // Takes the flag down; true for the first taker only.
    bool takeDialogRequest (DialogRequest which) noexcept { return std::exchange (dialogs[index (which)], false); }

    bool isAdShowing() const noexcept { return adShowing; }
    void setAdShowing (bool showing) noexcept { adShowing = showing; }

private:
    static constexpr size_t index (DialogRequest which) noexcept { return static_cast<size_t> (which); }

    std::array<bool, numDialogRequests> dialogs {};
    bool adShowing = false;
};
