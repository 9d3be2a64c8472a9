#pragma once
// The start of the gateway, the same for every front end: the event log, the engine, the
// settings, the first-run rule, the load steps, the monitoring, Init, the run, and the stop.
//
// The first use of the front end loads it (first_use_load.h), so the engine exists before the
// first line can be logged: it is built on the defaults, and the settings replace them.

#include <memory>
#include <string>

#include "core/gateway.h"
#include "core/log/event_log.h"
#include "core/settings/settings_store.h"
#include "core/startup/exit_status.h"
#include "core/startup/first_use_load.h"
#include "core/startup/start_platform.h"

namespace mvs {

class GatewayStartup final {
public:
    /// `front` and everything `platform` refers to must outlive the start-up.
    GatewayStartup(StartRequest request, StartPlatform platform, FrontEnd& front);
    GatewayStartup(const GatewayStartup&) = delete;
    GatewayStartup& operator=(const GatewayStartup&) = delete;
    GatewayStartup(GatewayStartup&&) = delete;
    GatewayStartup& operator=(GatewayStartup&&) = delete;
    ~GatewayStartup();

    /// Runs the whole start, the event loop and the stop; returns the program's exit status.
    int run();
    /// A stop signal, a log-off or a shut-down: ends the run at any point of the start, without a
    /// question, closing whatever dialog the start has open.
    void stop();

    [[nodiscard]] EventLog& log() { return log_; }
    [[nodiscard]] SettingsStore& store() { return store_; }
    [[nodiscard]] bool isLoaded() const { return load_.isLoaded(); }
    [[nodiscard]] bool hasEnded() const { return ended_; }

private:
    /// The unload steps, once: the front end's, then the engine's; the event loop ends.
    void end();
    /// Settings whose needed password is missing go through the front end's first run. Returns
    /// whether the start may go on.
    bool passesFirstRun();

    StartRequest request_;
    StartPlatform platform_;
    FrontEnd& front_;
    EventLog log_;
    SettingsStore store_;
    FirstUseLoad load_;
    std::unique_ptr<RunningEngine> engine_;
    bool ended_ = false;
};

}  // namespace mvs
