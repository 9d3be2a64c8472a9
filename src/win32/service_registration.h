#pragma once
// Registering the gateway with the Service Control Manager and the event log, and removing it.
// Both need an administrator; `sc.exe create` and `sc.exe delete` do the same by hand.

#include <filesystem>
#include <optional>
#include <string>

#include "win32/service_command_line.h"

namespace mvs {

/// Registers the service `service.name` ("mvsource", or "mvsource-NAME" for an instance: its
/// own process, started with the machine, run as LocalSystem, restarted a minute after a
/// failure) to run `program` with `settings`, and the event source of the same name with the
/// program as its message file. Returns the system's words for a failure; nullopt on success.
std::optional<std::string> installService(const std::filesystem::path& program,
                                          const std::filesystem::path& settings,
                                          const ServiceIdentity& service);

/// Stops the service when it runs (waiting up to 30 s for it to end), removes it and its event
/// source. Returns the system's words for a failure; nullopt on success.
std::optional<std::string> uninstallService(const ServiceIdentity& identity);

}  // namespace mvs
