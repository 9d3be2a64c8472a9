#include "win32/win32_start_platform.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "core/startup/engine_parts.h"
#include "core/startup/platform_engine.h"
#include "win32/drained_serial_port.h"
#include "win32/settings_place.h"
#include "win32/win32_socket.h"
#include "win32/win32_timer.h"
#include "win32/win32_writable_files.h"

namespace mvs {

EngineFactory win32EngineFactory(MessageLoop& loop) {
    return [&loop](const EngineRequest& request) -> std::unique_ptr<RunningEngine> {
        // The Windows build has no monitoring server yet: a Monitor setting is answered with a
        // warning line.
        EngineServices services;
        services.makeTraceOutput = [](const std::filesystem::path& path) {
            return makeTraceFileWriter(path);
        };
        services.placeTrace = [](const std::filesystem::path& path) {
            return writtenFilePlace(path, L"traces", std::filesystem::current_path());
        };
        return std::make_unique<PlatformEngine>(
            request,
            std::make_unique<EnginePartsOf<DrainedSerialPort, Win32Socket, Win32Timer>>(loop, loop),
            std::move(services));
    };
}

}  // namespace mvs
