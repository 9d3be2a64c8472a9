#pragma once
// The platform parts the start-up runs on under Qt and POSIX: the system clock, the POSIX
// settings files, Qt's event loop, and the engine on its real timers, sockets and serial port.

#include "core/startup/start_platform.h"
#include "posix/posix_file_store.h"
#include "qt/system_clock.h"

namespace mvs {

/// QCoreApplication's event loop; a quit before the loop runs ends it as soon as it starts.
class QtEventLoop final : public EventLoop {
public:
    int run() override;
    void quit() override;

private:
    bool quitAsked_ = false;
};

/// Builds the engine as a GatewayRuntime.
std::unique_ptr<RunningEngine> makeRuntimeEngine(const EngineRequest& request);

/// What the start-up needs from this platform, alive as long as the object. Make it after the
/// QCoreApplication.
class QtStartPlatform {
public:
    [[nodiscard]] StartPlatform parts() {
        return StartPlatform{clock_, files_, loop_, makeRuntimeEngine};
    }

private:
    SystemClock clock_;
    PosixFileStore files_;
    QtEventLoop loop_;
};

}  // namespace mvs
