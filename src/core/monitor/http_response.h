#pragma once
// An HTTP/1.1 answer as bytes: status line, the header fields every answer of the monitoring
// carries, and the body.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mvs {

struct HttpReply {
    int status = 200;
    std::string_view contentType = "text/plain; charset=utf-8";
    std::string body;
    /// Fields besides Content-Type, Content-Length, Cache-Control, X-Content-Type-Options and
    /// Connection, which every answer has.
    std::vector<std::pair<std::string_view, std::string>> fields;
};

/// The whole answer. A HEAD request (`withBody` false) is told the length of what a GET would
/// get, without the body; `close` tells the client the connection ends after it.
std::string responseBytes(const HttpReply& reply, bool withBody, bool close);

}  // namespace mvs
