#pragma once
// The main window's own state, the same in every window toolkit: whether it has loaded and
// unloaded, the first error's dialog, why it is asked to close, and its placement while in the
// normal state, in twips, which the unload steps save.

#include <cstdint>

#include "core/settings/settings.h"
#include "core/settings/window_placement.h"

namespace mvs {

/// Why the main window is asked to close: only the operator and the program itself are asked
/// whether they mean it.
enum class CloseReason : std::uint8_t { Operator, Program, SessionEnd };

/// Whether a close asks "Are you sure you want to exit?" first: a close of a shown window by the
/// operator or by the program itself (Exit), never the end of the session.
constexpr bool closeAsks(bool windowVisible, CloseReason reason) {
    return windowVisible && reason != CloseReason::SessionEnd;
}

struct MainWindowRecord {
    bool loaded = false;
    bool unloaded = false;
    /// The first error's dialog has been shown; never set back.
    bool infoShown = false;
    /// The start asked to show the window while the first error's dialog was open.
    bool showWhenInfoCloses = false;
    CloseReason closeReason = CloseReason::Operator;
    /// The last state other than minimized: kWindowNormal or kWindowMaximized.
    std::int16_t lastWindowState = kWindowNormal;
    std::int32_t normalWidth = 0;
    std::int32_t normalHeight = 0;
    std::int32_t normalLeft = 0;
    std::int32_t normalTop = 0;

    /// Keeps the place and size of a window in the normal state (the placement's state unused).
    void keepNormal(const WindowPlacement& place) {
        normalLeft = place.x;
        normalTop = place.y;
        normalWidth = place.width;
        normalHeight = place.height;
    }
    /// The load steps applied `placement`; the window was in the normal state while its place
    /// was set, as a resize would record.
    void loadedAt(const WindowPlacement& placement) {
        keepNormal(placement);
        if (placement.state == kWindowMaximized) {
            lastWindowState = kWindowMaximized;
        }
    }
    /// The normal placement with the last state other than minimized.
    [[nodiscard]] WindowPlacement normalPlacement() const {
        return WindowPlacement{lastWindowState, normalWidth, normalHeight, normalLeft, normalTop};
    }
    /// What the unload steps save: the window's state now and its normal placement.
    [[nodiscard]] WindowPlacement placementToSave(bool minimized, bool maximized) const {
        WindowPlacement placement = normalPlacement();
        placement.state = minimized   ? kWindowMinimized
                          : maximized ? kWindowMaximized
                                      : kWindowNormal;
        return placement;
    }
};

}  // namespace mvs
