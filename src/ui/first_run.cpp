#include "ui/first_run.h"

#include "core/gateway.h"
#include "ui/main_window.h"

namespace mvs {

bool runFirstRunConfiguration(Settings& settings, const Form2Services& services,
                              const BackdropFactory& makeBackdrop) {
    if (services.beep) {
        services.beep(Beep::Exclamation);
    }
    std::unique_ptr<QWidget> backdrop = makeBackdrop ? makeBackdrop() : nullptr;
    if (backdrop) {
        backdrop->show();
    }
    {
        // Whether OK was pressed does not matter here: the passwords decide.
        Form2 options(settings, services, nullptr);
        options.exec();
    }
    if (backdrop) {
        backdrop->hide();
    }
    backdrop.reset();
    return startupTestPasses(settings);
}

bool runFirstRunConfigurationAtStart(Form1& mainWindow, Settings& settings,
                                     const Form2Services& services,
                                     const BackdropFactory& makeBackdrop) {
    mainWindow.waitForFirstError();
    if (mainWindow.isUnloaded()) {
        return false;
    }
    return runFirstRunConfiguration(settings, services, makeBackdrop);
}

}  // namespace mvs
