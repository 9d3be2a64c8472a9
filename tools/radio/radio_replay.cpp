#include "radio/radio_replay.h"

#include <utility>

namespace mvs::tools {

RadioScript loadRadioReplay(const std::string& path, const ReplayPace& pace) {
    const auto reads = loadTracePackets(path, "radio", pcapng::Direction::Inbound);
    if (reads.empty()) {
        throw ScriptError(path + ": the trace holds nothing the radio sent");
    }
    RadioScript replay;
    appendReplayStep(replay.script, "answer", Seconds::zero());
    RadioAction silence;
    silence.kind = RadioAction::Kind::SetAnswers;
    silence.answers = {Answer::Silent};
    replay.actions.push_back(std::move(silence));
    std::uint64_t previous = reads.front().micros;
    for (const pcapng::Packet& read : reads) {
        appendReplayStep(replay.script, "raw", replayPause(previous, read.micros, pace));
        RadioAction send;
        send.bytes = read.data;
        replay.actions.push_back(std::move(send));
        previous = read.micros;
    }
    return replay;
}

}  // namespace mvs::tools
