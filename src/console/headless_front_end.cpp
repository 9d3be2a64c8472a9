#include "console/headless_front_end.h"

#include <utility>

#include "core/settings/settings_store.h"
#include "launch/commands.h"

namespace mvs {

HeadlessFrontEnd::HeadlessFrontEnd(HeadlessHooks hooks, std::filesystem::path settingsPath)
    : hooks_(std::move(hooks)),
      settingsPath_(std::move(settingsPath)),
      view_([this](const std::string& line) {
          if (hooks_.status) {
              hooks_.status(line);
          }
      }) {}

void HeadlessFrontEnd::attach(Gateway* /*engine*/, SettingsStore* store,
                              const std::function<void()>& /*onEnd*/) {
    view_.setLog(store != nullptr ? &store->log() : nullptr);
}

bool HeadlessFrontEnd::configure(Settings& settings) {
    const std::string message = missingPasswordText(settings, settingsPath_);
    if (hooks_.refuse) {
        hooks_.refuse(message);
    } else {
        complain(message);
    }
    return false;
}

void HeadlessFrontEnd::show() {
    if (hooks_.ready) {
        hooks_.ready();
    }
}

}  // namespace mvs
