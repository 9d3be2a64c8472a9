#include "headless/service_front_end.h"

#include <utility>

#include "core/settings/settings_store.h"
#include "launch/commands.h"

namespace mvs {

ServiceFrontEnd::ServiceFrontEnd(ConsoleLog& console, SystemdNotifier& systemd,
                                 std::filesystem::path settingsPath)
    : console_(console),
      systemd_(systemd),
      settingsPath_(std::move(settingsPath)),
      view_([this](const std::string& line) { systemd_.status(line); }) {}

void ServiceFrontEnd::attach(Gateway* /*engine*/, SettingsStore* store,
                             const std::function<void()>& /*onEnd*/) {
    view_.setLog(store != nullptr ? &store->log() : nullptr);
}

bool ServiceFrontEnd::configure(Settings& settings) {
    // The lines logged so far come before the message.
    console_.flush();
    complain(missingPasswordText(settings, settingsPath_));
    return false;
}

}  // namespace mvs
