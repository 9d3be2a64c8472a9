#pragma once
// Playing one side of a gateway's trace (mvsource --trace) back: the packets of the trace, and
// the pace at which they go out again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "common/script.h"
#include "core/trace/pcapng.h"

namespace mvs::tools {

/// How fast a replay goes: `speed` times the recorded pace, or, without one, as fast as the
/// peer takes it.
struct ReplayPace {
    std::optional<double> speed = 1.0;
};

/// A replay asked for on the command line: --replay FILE [--speed N | --fast].
struct ReplayRequest {
    std::optional<std::string> path;
    ReplayPace pace;
};

/// Takes --replay, --speed or --fast when `arguments` stands at one; false for another option.
bool takeReplayOption(ArgumentReader& arguments, ReplayRequest& replay);

/// The script file the simulator is to load: the replay's trace or the script named by
/// `scriptOption`; both at once is a UsageError.
void chooseReplayOrScript(const ReplayRequest& replay, std::optional<std::string>& scriptPath,
                          std::string_view scriptOption);

/// The packets of a trace file's interface `interfaceName` that went `direction`, in order.
/// Throws ScriptError naming the file when it cannot be read or is no trace; a trace cut short
/// (a full disk) gives the packets before the cut.
std::vector<pcapng::Packet> loadTracePackets(const std::string& path,
                                             std::string_view interfaceName,
                                             pcapng::Direction direction);

/// The pause before a packet recorded at `micros` that follows one recorded at `previous`.
Seconds replayPause(std::uint64_t previous, std::uint64_t micros, const ReplayPace& pace);

/// Appends one step that carries out a new line of `script` (keyword `keyword`), after a pause
/// when `pause` is above 0.
void appendReplayStep(Script& script, std::string keyword, Seconds pause);

}  // namespace mvs::tools
