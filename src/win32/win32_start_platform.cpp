#include "win32/win32_start_platform.h"

#include <memory>

#include "core/startup/platform_engine.h"
#include "win32/win32_engine_parts.h"

namespace mvs {

EngineFactory win32EngineFactory(MessageLoop& loop) {
    return [&loop](const EngineRequest& request) -> std::unique_ptr<RunningEngine> {
        // The Windows build has no monitoring server and no trace writer: the engine is built
        // without them, and a Monitor or Trace setting is answered with a warning line.
        return std::make_unique<PlatformEngine>(request, std::make_unique<Win32EngineParts>(loop),
                                                EngineServices{});
    };
}

}  // namespace mvs
