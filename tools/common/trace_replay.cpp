#include "common/trace_replay.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace mvs::tools {

std::vector<pcapng::Packet> loadTracePackets(const std::string& path,
                                             std::string_view interfaceName,
                                             pcapng::Direction direction) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ScriptError(path + ": cannot be read");
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    pcapng::ReadResult read = pcapng::readPackets(contents.str());
    if (read.packets.empty() && !read.error.empty()) {
        throw ScriptError(path + ": not a trace of mvsource (" + read.error + ")");
    }
    std::vector<pcapng::Packet> chosen;
    for (pcapng::Packet& packet : read.packets) {
        if (packet.interfaceName == interfaceName && packet.direction == direction) {
            chosen.push_back(std::move(packet));
        }
    }
    return chosen;
}

bool takeReplayOption(ArgumentReader& arguments, ReplayRequest& replay) {
    const std::string_view name = arguments.name();
    if (name == "--replay") {
        replay.path = arguments.value();
    } else if (name == "--speed") {
        const Seconds speed = arguments.seconds();
        if (speed <= Seconds::zero()) {
            throw UsageError("--speed needs a number above 0");
        }
        replay.pace.speed = speed.count();
    } else if (name == "--fast") {
        arguments.noValue();
        replay.pace.speed.reset();
    } else {
        return false;
    }
    return true;
}

void chooseReplayOrScript(const ReplayRequest& replay, std::optional<std::string>& scriptPath,
                          std::string_view scriptOption) {
    if (!replay.path) {
        return;
    }
    if (scriptPath) {
        throw UsageError("--replay and " + std::string(scriptOption) + " cannot go together");
    }
    scriptPath = replay.path;
}

Seconds replayPause(std::uint64_t previous, std::uint64_t micros, const ReplayPace& pace) {
    if (!pace.speed || micros <= previous) {
        return Seconds::zero();
    }
    return Seconds(static_cast<double>(micros - previous) / 1e6 / *pace.speed);
}

void appendReplayStep(Script& script, std::string keyword, Seconds pause) {
    if (pause > Seconds::zero()) {
        ScriptStep sleep;
        sleep.kind = ScriptStep::Kind::Sleep;
        sleep.pause = pause;
        script.steps.push_back(std::move(sleep));
    }
    const auto number = static_cast<int>(script.lines.size()) + 1;
    script.lines.push_back(ScriptLine{number, std::move(keyword), {}});
    ScriptStep act;
    act.action = script.lines.size() - 1;
    script.steps.push_back(std::move(act));
}

}  // namespace mvs::tools
