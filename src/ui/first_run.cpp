#include "ui/first_run.h"

#include "core/view/first_run.h"
#include "ui/main_window.h"

namespace mvs {
namespace {

FirstRunSteps stepsOf(const Form2Services& services, const BackdropFactory& makeBackdrop,
                      std::unique_ptr<QWidget>& backdrop) {
    return FirstRunSteps{
        .readFirstError = {},
        .beep = services.beep,
        .showBackdrop =
            [&backdrop, &makeBackdrop](bool shown) {
                if (shown) {
                    backdrop = makeBackdrop ? makeBackdrop() : nullptr;
                    if (backdrop) {
                        backdrop->show();
                    }
                } else if (backdrop) {
                    backdrop->hide();
                    backdrop.reset();
                }
            },
        .runOptions =
            [&services](Settings& edited) {
                Form2 options(edited, services, nullptr);
                options.exec();
            },
    };
}

}  // namespace

bool runFirstRunConfiguration(Settings& settings, const Form2Services& services,
                              const BackdropFactory& makeBackdrop) {
    std::unique_ptr<QWidget> backdrop;
    return runFirstRun(settings, stepsOf(services, makeBackdrop, backdrop));
}

bool runFirstRunConfigurationAtStart(Form1& mainWindow, Settings& settings,
                                     const Form2Services& services,
                                     const BackdropFactory& makeBackdrop) {
    std::unique_ptr<QWidget> backdrop;
    FirstRunSteps steps = stepsOf(services, makeBackdrop, backdrop);
    steps.readFirstError = [&mainWindow] {
        mainWindow.waitForFirstError();
        return !mainWindow.isUnloaded();
    };
    return runFirstRun(settings, steps);
}

}  // namespace mvs
