#pragma once
// The first-run configuration, the same in every window toolkit: a start whose needed server
// password is missing asks for the settings in the Options dialog before the main window is
// ever shown. An error that the loading of the settings showed is read and dismissed first, so
// the dialog never opens on top of it; the exclamation beep sounds, the about box stands behind
// the dialog, and the passwords then decide, whether OK was pressed or not.

#include <functional>

#include "core/ports.h"
#include "core/settings/settings.h"

namespace mvs {

/// What a toolkit does for the first run. Any step may be left empty.
struct FirstRunSteps {
    /// Returns once the first error's dialog is dismissed (at once when none is open); false
    /// when the run ended meanwhile.
    std::function<bool()> readFirstError;
    std::function<void(Beep)> beep;
    /// Shows the about box behind the dialog (true) or removes it (false).
    std::function<void(bool shown)> showBackdrop;
    /// Runs the Options dialog on `settings` modally, without owner.
    std::function<void(Settings& settings)> runOptions;
};

/// Returns true when the normal start may go on with `settings`; false when the program should
/// end without showing its main window (the run ended, the dialog was cancelled, or it saved
/// without a needed password).
bool runFirstRun(Settings& settings, const FirstRunSteps& steps);

}  // namespace mvs
