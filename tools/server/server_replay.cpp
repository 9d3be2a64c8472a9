#include "server/server_replay.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/server/packet.h"
#include "core/trace/trace_recorder.h"

namespace mvs::tools {
namespace {

/// What the simulator sends by itself: the log-in replies and the keep-alive.
constexpr auto kOwnPayloads =
    std::to_array<std::string_view>({"OK", "UPDATE", "INACTIVE", "CNTD", "BADPASS", "A"});

bool isOwnPayload(std::string_view payload) {
    return std::ranges::find(kOwnPayloads, payload) != kOwnPayloads.end();
}

}  // namespace

ServerScript loadServerReplay(const std::string& path, const ReplayPace& pace) {
    const auto records = loadTracePackets(path, "zantor", pcapng::Direction::Inbound);
    ServerScript replay;
    std::optional<std::uint64_t> previous;  // the log-in reply, then each command
    for (const pcapng::Packet& record : records) {
        if (record.data.empty() || record.data.front() != static_cast<char>(ServerRecord::Packet)) {
            continue;
        }
        Deframer deframer;
        Bytes payload;
        bool good = false;
        deframer.feed(
            std::string_view(record.data).substr(1),
            [&](std::string_view frame) {
                payload = Bytes(frame);
                good = true;
            },
            [] {});
        if (!good) {
            continue;  // a frame that failed its check is not sent again
        }
        if (isOwnPayload(payload)) {
            previous = previous.value_or(record.micros);
            continue;
        }
        appendReplayStep(replay.script, "raw",
                         replayPause(previous.value_or(record.micros), record.micros, pace));
        ServerAction command;
        command.payload = payload;
        replay.actions.push_back(std::move(command));
        previous = record.micros;
    }
    return replay;
}

}  // namespace mvs::tools
