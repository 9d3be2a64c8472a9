#pragma once
// The first-run configuration: a start whose needed server password is missing asks for the
// settings in the Options dialog before the main window is ever shown.

#include <QWidget>
#include <functional>
#include <memory>

#include "ui/options_dialog.h"

namespace mvs {

class Form1;

/// Makes the about box shown behind the dialog as a backdrop; may return nullptr for none.
using BackdropFactory = std::function<std::unique_ptr<QWidget>()>;

/// Sounds the exclamation beep, shows the backdrop modeless, runs the Options dialog modally
/// without owner, removes the backdrop, and tests the passwords again. Returns true when the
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
