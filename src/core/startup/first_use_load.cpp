#include "core/startup/first_use_load.h"

namespace mvs {

void FirstUseLoad::ensureLoaded() {
    if (loaded_ || engine_ == nullptr) {
        return;
    }
    // Set first: the front end's steps may log (an unreadable settings file), which must not
    // load again.
    loaded_ = true;
    if (loadFrontEnd_) {
        loadFrontEnd_();
    }
    engine_->load();
}

}  // namespace mvs
