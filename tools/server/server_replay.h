#pragma once
// The server's side of a trace as a command file: every packet the primary server sent the
// gateway after its log-in reply, at its pace from that reply, but for the keep-alives and the
// log-in reply, which the simulator sends of its own.

#include <string>

#include "common/trace_replay.h"
#include "server/server_script.h"

namespace mvs::tools {

/// Throws ScriptError when the file cannot be read or is no trace.
ServerScript loadServerReplay(const std::string& path, const ReplayPace& pace);

}  // namespace mvs::tools
