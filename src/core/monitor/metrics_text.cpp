#include "core/monitor/metrics_text.h"

#include <array>
#include <chrono>
#include <cstdint>

#include "core/version.h"

namespace mvs {
namespace {

/// One metric family: its HELP and TYPE lines, then its samples.
class Exposition {
public:
    void family(std::string_view name, std::string_view type, std::string_view help) {
        name_ = name;
        text_.append("# HELP ").append(name).append(" ").append(help).append("\n");
        text_.append("# TYPE ").append(name).append(" ").append(type).append("\n");
    }
    /// `labels` as `key="value"` pairs joined by commas; empty for none.
    void sample(std::string_view labels, std::string_view value) {
        text_.append(name_);
        if (!labels.empty()) {
            text_.append("{").append(labels).append("}");
        }
        text_.append(" ").append(value).append("\n");
    }
    void sample(std::string_view labels, std::uint64_t value) {
        sample(labels, std::to_string(value));
    }
    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::string name_;
};

std::string label(std::string_view key, std::string_view value) {
    return std::string(key) + "=\"" + std::string(value) + "\"";
}

std::string bit(bool on) {
    return on ? "1" : "0";
}

}  // namespace

std::string_view labelOf(CommandResult result) {
    static constexpr std::array<std::string_view, kCommandResultCount> kLabels{
        "ack", "nak", "busy", "expired", "refused", "write_failed"};
    return kLabels.at(static_cast<std::size_t>(result));
}

std::string metricsText(const GatewayStatus& status) {
    const GatewayMonitor& monitor = status.monitor;
    Exposition out;
    out.family("mvsource_build_info", "gauge", "The gateway's version, as a label; always 1.");
    out.sample(
        label("version", std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
                             std::to_string(kVersionRevision)),
        "1");

    const auto linkLabel = [&status](int link) {
        return label("link", status.links.at(static_cast<std::size_t>(link)).label);
    };
    /// One sample per server connection, labelled with its link.
    const auto perLink = [&](const auto& valueOf) {
        for (int link = 0; link < kConnectionCount; ++link) {
            out.sample(linkLabel(link), valueOf(link));
        }
    };
    out.family("mvsource_server_logged_in", "gauge",
               "1 while the connection is logged in to its server, else 0.");
    perLink([&status](int link) {
        return bit(status.links.at(static_cast<std::size_t>(link)).loggedIn);
    });
    out.family("mvsource_server_connects_total", "counter", "TCP connections made to the server.");
    perLink([&monitor](int link) { return monitor.link(link).connects; });
    out.family("mvsource_server_login_replies_total", "counter",
               "Replies to the log-in, by reply; other counts any unknown reply.");
    for (int link = 0; link < kConnectionCount; ++link) {
        for (int r = 0; r < kLoginReplyKindCount; ++r) {
            out.sample(
                linkLabel(link) + "," + label("reply", labelOf(static_cast<LoginReplyKind>(r))),
                monitor.link(link).loginReplies.at(static_cast<std::size_t>(r)));
        }
    }
    out.family("mvsource_source_messages_total", "counter",
               "Source messages handed to the server.");
    perLink([&monitor](int link) { return monitor.link(link).messagesSent; });
    out.family("mvsource_source_messages_dropped_total", "counter",
               "Source messages dropped because the server was not logged in.");
    perLink([&monitor](int link) { return monitor.link(link).messagesDropped; });

    out.family("mvsource_radio_port_open", "gauge", "1 while the radio's COM port is open.");
    out.sample({}, bit(status.portOpen));
    out.family("mvsource_radio_frames_total", "counter", "Frames read from the radio, by kind.");
    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        const auto kind = static_cast<RadioFrameKind>(k);
        out.sample(label("kind", labelOf(kind)), monitor.frames(kind));
    }
    out.family("mvsource_radio_frame_errors_total", "counter",
               "Radio frames dropped as malformed.");
    out.sample({}, monitor.frameErrors());
    out.family("mvsource_radio_last_frame_timestamp_seconds", "gauge",
               "Unix time of the last radio frame; the start time while none has come.");
    const auto lastFrame = std::chrono::duration_cast<std::chrono::milliseconds>(
                               monitor.lastFrameTime().time_since_epoch())
                               .count();
    out.sample({}, std::to_string(lastFrame / 1000) + "." +
                       std::string(3 - std::to_string(lastFrame % 1000).size(), '0') +
                       std::to_string(lastFrame % 1000));

    out.family("mvsource_commands_received_total", "counter",
               "Commands for the radio received from the servers.");
    out.sample({}, monitor.commandsReceived());
    out.family("mvsource_command_results_total", "counter",
               "What became of the commands, by result; busy counts the radio's busy answers.");
    for (int r = 0; r < kCommandResultCount; ++r) {
        const auto result = static_cast<CommandResult>(r);
        out.sample(label("result", labelOf(result)), monitor.commandResults(result));
    }
    out.family("mvsource_command_stack_entries", "gauge",
               "Commands on the stack, waiting or sent and awaiting the radio's answer.");
    out.sample({}, std::to_string(status.stackWaiting + status.stackInFlight));
    out.family("mvsource_units_seen", "gauge", "Units heard since the start.");
    out.sample({}, monitor.unitsSeen());
    return out.take();
}

}  // namespace mvs
