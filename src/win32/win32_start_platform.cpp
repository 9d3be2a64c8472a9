#include "win32/win32_start_platform.h"

#include <memory>

#include "core/startup/engine_parts.h"
#include "core/startup/platform_engine.h"
#include "win32/drained_serial_port.h"
#include "win32/win32_socket.h"
#include "win32/win32_timer.h"

namespace mvs {

EngineFactory win32EngineFactory(MessageLoop& loop) {
    return [&loop](const EngineRequest& request) -> std::unique_ptr<RunningEngine> {
        // The Windows build has no monitoring server and no trace writer: the engine is built
        // without them, and a Monitor or Trace setting is answered with a warning line.
        return std::make_unique<PlatformEngine>(
            request,
            std::make_unique<EnginePartsOf<DrainedSerialPort, Win32Socket, Win32Timer>>(loop, loop),
            EngineServices{});
    };
}

}  // namespace mvs
