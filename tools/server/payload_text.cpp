#include "server/payload_text.h"

#include "common/escape.h"

namespace mvs::tools {
namespace {

/// The six NUL bytes in front of every source message.
constexpr std::string_view kMessagePrefix("\0\0\0\0\0\0", 6);

std::string describeMessage(std::string_view text) {
    static constexpr std::string_view kFieldNames[] = {"fleet=", "unit=", "type="};
    std::string line = "message";
    for (const std::string_view name : kFieldNames) {
        const std::size_t comma = text.find(',');
        line += ' ';
        line += name;
        line += escapeBytes(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return line;
        }
        text.remove_prefix(comma + 1);
    }
    // The data is the rest, commas and all.
    return line + " data=" + escapeBytes(text);
}

}  // namespace

bool isLogin(std::string_view payload) {
    if (payload.size() < 3 || payload.front() != 'K') {
        return false;
    }
    std::size_t i = 1;
    while (i < payload.size() && payload[i] >= '0' && payload[i] <= '9') {
        ++i;
    }
    return i > 1 && i < payload.size() && payload[i] == ':';
}

std::string_view loginPassword(std::string_view payload) {
    const std::size_t colon = payload.find(':');
    return colon == std::string_view::npos ? std::string_view{} : payload.substr(colon + 1);
}

std::string describePayload(std::string_view payload) {
    if (isLogin(payload)) {
        return "login " + std::string(payload.substr(0, payload.find(':') + 1)) +
               "(password hidden)";
    }
    if (payload == "A" || payload == "B") {
        return "keepalive " + std::string(payload);
    }
    if (payload.starts_with(kMessagePrefix)) {
        return describeMessage(payload.substr(kMessagePrefix.size()));
    }
    return "packet " + escapeBytes(payload);
}

}  // namespace mvs::tools
