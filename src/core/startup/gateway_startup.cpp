#include "core/startup/gateway_startup.h"

#include <utility>

namespace mvs {
namespace {

/// Discards lines: the monitoring's keys are read once quietly before the engine exists, and
/// again, logging what is wrong with them, with the rest of the settings.
class QuietLog final : public LogSink {
public:
    void addText1(const std::string& /*text*/) override {}
};

/// Where the monitoring listens: the request's endpoint over the settings' one.
std::optional<MonitorEndpoint> monitorEndpoint(const StartRequest& request, FileStore& files) {
    if (request.monitor) {
        return request.monitor;
    }
    QuietLog quiet;
    SettingsStore store(request.settingsPath, quiet, files);
    Settings settings;
    loadMonitorSettings(store, settings);
    return monitorEndpointOf(settings);
}

}  // namespace

GatewayStartup::GatewayStartup(StartRequest request, StartPlatform platform, FrontEnd& front)
    : request_(std::move(request)),
      platform_(std::move(platform)),
      front_(front),
      log_(platform_.clock),
      store_(request_.settingsPath, log_, platform_.files),
      load_(front_.view(), [&front] { front.load(); }) {
    for (LogLineSink* sink : front_.logSinks()) {
        log_.addSink(*sink);
    }
}

GatewayStartup::~GatewayStartup() {
    // What the log still holds goes nowhere once the run is over.
    front_.attach(nullptr, nullptr, {});
    log_.setAttention(nullptr);
    load_.setEngine(nullptr);
    for (LogLineSink* sink : front_.logSinks()) {
        log_.removeSink(*sink);
    }
}

int GatewayStartup::run() {
    // The engine comes first, on the defaults: a line logged while the settings load already
    // finds it, and loads the front end with it.
    const Settings defaults = Settings::defaults();
    engine_ = platform_.makeEngine(EngineRequest{defaults, platform_.clock, log_, front_.view(),
                                                 front_.portRecovery(),
                                                 monitorEndpoint(request_, platform_.files)});
    Gateway& gateway = engine_->gateway();
    front_.attach(&gateway, &store_, [this] { end(); });
    load_.setEngine(&gateway);
    log_.setAttention(&load_);

    gateway.replaceSettings(loadSettings(store_, request_.key));
    if (!startupTestPasses(gateway.settings()) && !passesFirstRun()) {
        end();
        return kExitConfiguration;
    }
    if (!ended_) {
        // A port or a trace file that another gateway has would leave one of the two unwatched
        // or its trace mixed with the other's: the start ends, and the log has said why.
        if (engine_->startMonitoring() == Claim::Taken ||
            engine_->startTrace(gateway.settings(), request_.traceFile) == Claim::Taken) {
            front_.readStartError();
            end();
            return kExitConfiguration;
        }
        load_.ensureLoaded();
        gateway.Init();
        front_.show();
    }
    // A stop while the start was still going on already ended it: the loop is not entered.
    const int status = ended_ ? 0 : platform_.loop.run();
    end();
    return status == 0 ? kExitSuccess : kExitFailure;
}

bool GatewayStartup::passesFirstRun() {
    Settings settings = engine_->gateway().settings();
    const bool passes = front_.configure(settings);
    engine_->gateway().replaceSettings(settings);
    // A stop during the first run leaves it unfinished, whatever the dialog held.
    return passes && !ended_;
}

void GatewayStartup::stop() {
    if (ended_) {
        return;
    }
    front_.endSession();
    end();
}

void GatewayStartup::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    // A window that never loaded has no placement to save, but still closes.
    front_.unload();
    if (engine_) {
        engine_->gateway().unload();
    }
    platform_.loop.quit();
}

}  // namespace mvs
