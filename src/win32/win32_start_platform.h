#pragma once
// The platform parts the start-up runs on under Windows: the system clock, the Windows settings
// files, Winsock, the one-thread message loop, and the engine on its SetTimer timers, Winsock
// sockets and COM port, with the monitoring over Winsock when asked for. Both Windows programs
// (the window and the service) run on it.

#include "core/startup/platform_engine.h"
#include "core/startup/start_platform.h"
#include "win32/message_loop.h"
#include "win32/settings_place.h"
#include "win32/system_clock.h"
#include "win32/win32_file_store.h"
#include "win32/winsock_session.h"

namespace mvs {

/// The message loop as the start-up's event loop; a quit before the loop runs ends it as soon
/// as it starts.
class MessageLoopEvents final : public EventLoop {
public:
    explicit MessageLoopEvents(MessageLoop& loop) : loop_(loop) {}
    int run() override { return loop_.run(); }
    void quit() override { loop_.quit(0); }

private:
    MessageLoop& loop_;
};

/// What Windows adds around the engine: the monitoring over Winsock and the COM port news on
/// `loop`, which must outlive every server and watch made.
EngineServices win32EngineServices(MessageLoop& loop);

/// Builds the engine on parts of `loop`, which must outlive every engine it builds.
EngineFactory win32EngineFactory(MessageLoop& loop);

/// What the start-up needs from Windows, alive as long as the object. Make it on the thread
/// that runs the gateway (the loop's window belongs to it): the main thread, or the service's.
class Win32StartPlatform {
public:
    [[nodiscard]] StartPlatform parts() {
        return StartPlatform{clock_, files_, events_, win32EngineFactory(loop_)};
    }
    /// The loop everything runs on: stop requests from other threads are posted to it.
    [[nodiscard]] MessageLoop& loop() { return loop_; }

private:
    WinsockSession winsock_;
    SystemClock clock_;
    Win32FileStore files_{installedSettingsFolder()};
    MessageLoop loop_;
    MessageLoopEvents events_{loop_};
};

}  // namespace mvs
