#include "core/view/first_run.h"

#include "core/gateway.h"

namespace mvs {

bool runFirstRun(Settings& settings, const FirstRunSteps& steps) {
    if (steps.readFirstError && !steps.readFirstError()) {
        return false;
    }
    if (steps.beep) {
        steps.beep(Beep::Exclamation);
    }
    if (steps.showBackdrop) {
        steps.showBackdrop(true);
    }
    if (steps.runOptions) {
        steps.runOptions(settings);
    }
    if (steps.showBackdrop) {
        steps.showBackdrop(false);
    }
    return startupTestPasses(settings);
}

}  // namespace mvs
