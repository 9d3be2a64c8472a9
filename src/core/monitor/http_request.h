#pragma once
// The head of an HTTP/1.x request as the monitoring reads it: request line and header fields up
// to the blank line. Only what an answer depends on is kept; anything malformed is refused
// whole, so that no two readers can disagree about where one request ends and the next begins.

#include <cstddef>
#include <string>
#include <string_view>

namespace mvs {

struct HttpRequest {
    std::string method;
    std::string path;  ///< the target without its query
    bool http10 = false;
    bool hasHost = false;
    std::string host;
    bool wantsClose = false;  ///< "Connection: close"
    /// A Content-Length above 0 or any Transfer-Encoding: the monitoring reads no bodies, so the
    /// connection ends after the answer instead of mistaking the body for the next request.
    bool hasBody = false;
};

enum class HeadState { Incomplete, Complete, Malformed };

struct ParsedHead {
    HeadState state = HeadState::Incomplete;
    std::size_t size = 0;  ///< bytes of the head, its blank line included (when Complete)
    HttpRequest request;
};

/// Reads the first request head at the start of `buffer`, which may hold more after it.
ParsedHead parseRequestHead(std::string_view buffer);

}  // namespace mvs
