#pragma once
// What a platform and a front end supply to the start of the gateway. The start itself (see
// gateway_startup.h) is the same for every front end and every platform: a platform brings its
// clock, its files, its event loop and the engine with its real timers, sockets and serial port;
// a front end brings the view and what is its own (the first-run dialog, showing a window,
// telling a service manager).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/gateway.h"
#include "core/gateway_view.h"
#include "core/log/event_log.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/ports.h"
#include "core/settings/file_store.h"
#include "core/settings/password.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"

namespace mvs {

/// The platform's event loop: everything after the start runs inside run().
class EventLoop {
public:
    virtual ~EventLoop() = default;
    /// Runs until quit(); returns the loop's own status (0 for a normal end).
    virtual int run() = 0;
    /// Makes run() return; a quit() before run() makes run() return at once.
    virtual void quit() = 0;
};

/// Whether a part that a gateway must have to itself (its monitoring port, its trace file) came
/// out as its own. Taken: another program holds it, most likely a second gateway given the same
/// settings; the start then ends with kExitConfiguration rather than run one of them half blind.
enum class Claim : std::uint8_t { Ours, Taken };

/// The engine as a platform built it, with its timers, sockets and serial port wired to it.
class RunningEngine {
public:
    virtual ~RunningEngine() = default;
    [[nodiscard]] virtual Gateway& gateway() = 0;
    /// Opens the monitoring's listening socket when the engine was built with an endpoint;
    /// Taken when another program listens on its port.
    virtual Claim startMonitoring() = 0;
    /// Starts the trace of the wires and the log into `file` when given, else into the Trace
    /// settings' file when one is set; a platform that cannot trace does nothing. Taken when
    /// another program writes that file.
    virtual Claim startTrace(const Settings& /*settings*/,
                             const std::optional<std::filesystem::path>& /*file*/) {
        return Claim::Ours;
    }
};

/// What the engine is built on; everything referenced outlives the engine.
struct EngineRequest {
    const Settings& settings;
    const Clock& clock;
    EventLog& log;
    GatewayView& view;
    PortRecovery recovery;
    std::optional<MonitorEndpoint> monitor;
};

using EngineFactory = std::function<std::unique_ptr<RunningEngine>(const EngineRequest&)>;

/// What a platform brings: its clock, its files, its event loop, and how it builds the engine.
struct StartPlatform {
    const Clock& clock;
    FileStore& files;
    EventLoop& loop;
    EngineFactory makeEngine;
};

/// What the start is asked for: the settings file, the passwords' key, and a monitoring endpoint
/// and a trace file that stand over the settings' own (from the command line).
struct StartRequest {
    std::filesystem::path settingsPath;
    PasswordKey key;
    std::optional<MonitorEndpoint> monitor;
    std::optional<std::filesystem::path> traceFile;
};

/// A front end: the window, the service's console, a tray icon. The start calls these in its one
/// order; each has a default for a front end that has nothing to do there.
class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    /// The engine's view, which is also the log's attention (beeps, the first error).
    [[nodiscard]] virtual GatewayView& view() = 0;
    /// Where the log's lines go.
    [[nodiscard]] virtual std::vector<LogLineSink*> logSinks() = 0;
    /// Whether a lost port is tried again by itself (nobody at a desk) or reopened through the
    /// operator's Options.
    [[nodiscard]] virtual PortRecovery portRecovery() const = 0;
    /// The engine and the settings file, once both exist; nullptrs when their use ends. `onEnd`
    /// is called when the front end ends the run itself (the operator closed the window).
    virtual void attach(Gateway* /*engine*/, SettingsStore* /*store*/,
                        const std::function<void()>& /*onEnd*/) {}
    /// The front end's own load steps (a window reads and applies its placement).
    virtual void load() {}
    /// Settings whose needed server password is missing: asks for them (the first-run dialog)
    /// and returns whether the start may go on; a front end that cannot ask says why and
    /// returns false.
    virtual bool configure(Settings& settings) = 0;
    /// The gateway runs: the window shows, a service manager is told it is ready.
    virtual void show() {}
    /// The start is given up after an error the log has told (another gateway holds this one's
    /// monitoring port or trace file): a window keeps that error in front of the operator until
    /// it is read, where a console or a service manager has the line already.
    virtual void readStartError() {}
    /// Ends whatever the front end has open (its modal dialogs included) for a stop that asks
    /// nothing: a stop signal, a log-off, a shut-down.
    virtual void endSession() {}
    /// The front end's own unload steps (a window saves its placement).
    virtual void unload() {}
};

}  // namespace mvs
