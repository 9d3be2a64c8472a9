#include "core/monitor/http_response.h"

#include <array>

namespace mvs {
namespace {

std::string_view reasonOf(int status) {
    static constexpr auto kReasons = std::to_array<std::pair<int, std::string_view>>({
        {200, "OK"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {431, "Request Header Fields Too Large"},
        {500, "Internal Server Error"},
        {503, "Service Unavailable"},
    });
    for (const auto& [code, reason] : kReasons) {
        if (code == status) {
            return reason;
        }
    }
    return "Unknown";
}

}  // namespace

std::string responseBytes(const HttpReply& reply, bool withBody, bool close) {
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " ";
    out.append(reasonOf(reply.status)).append("\r\nContent-Type: ").append(reply.contentType);
    out += "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff";
    for (const auto& [name, value] : reply.fields) {
        out.append("\r\n").append(name).append(": ").append(value);
    }
    out += "\r\nContent-Length: " + std::to_string(reply.body.size());
    out += close ? "\r\nConnection: close\r\n\r\n" : "\r\n\r\n";
    if (withBody) {
        out += reply.body;
    }
    return out;
}

}  // namespace mvs
