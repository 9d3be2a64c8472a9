#pragma once
// The first-run configuration in Qt: the steps of core/view/first_run.h with the Qt Options
// dialog and the about box as its backdrop.

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/options_dialog.h"

namespace mvs {

class Form1;

/// Makes the about box shown behind the dialog as a backdrop; may return nullptr for none.
using BackdropFactory = std::function<std::unique_ptr<QWidget>()>;

/// The first run without the wait for a first error (`runFirstRun`): the Options dialog
/// without owner, the backdrop modeless. Returns true when the
/// normal start may go on with `settings`; false when the program should end without showing
/// its main window (the dialog was cancelled, or saved without a needed password).
bool runFirstRunConfiguration(Settings& settings, const Form2Services& services,
                              const BackdropFactory& makeBackdrop);

/// The first-run configuration as the start of the window program runs it: an error that the
/// loading of the settings showed over the still hidden `mainWindow` is read and dismissed
/// first, so the Options dialog never opens on top of it. Returns false without the dialog when
/// the run ended meanwhile.
bool runFirstRunConfigurationAtStart(Form1& mainWindow, Settings& settings,
                                     const Form2Services& services,
                                     const BackdropFactory& makeBackdrop);

}  // namespace mvs
