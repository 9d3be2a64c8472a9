// Any bytes as what a monitoring client sent. The reading of a request head must depend only on
// the whole lines it has seen: more bytes never change a finished head nor mend a malformed one,
// and a finished head reads the same on its own. Otherwise two reads of one connection could
// disagree about where a request ends, and a pipelined request could be answered as another.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/monitor/http_request.h"
#include "fuzz_checks.h"

namespace mvs::fuzz {
namespace {

bool sameRequest(const HttpRequest& a, const HttpRequest& b) {
    return a.method == b.method && a.path == b.path && a.http10 == b.http10 &&
           a.hasHost == b.hasHost && a.host == b.host && a.wantsClose == b.wantsClose &&
           a.hasBody == b.hasBody;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

void checkHead(std::string_view input) {
    static constexpr std::string_view kMore = "GET /next HTTP/1.1\r\nHost: x\r\n\r\n";
    const ParsedHead parsed = parseRequestHead(input);
    const std::string longer = std::string(input) + std::string(kMore);
    const ParsedHead extended = parseRequestHead(longer);
    switch (parsed.state) {
        case HeadState::Complete: {
            require(parsed.size > 0 && parsed.size <= input.size(), "a head lies inside the input");
            require(extended.state == HeadState::Complete && extended.size == parsed.size &&
                        sameRequest(extended.request, parsed.request),
                    "bytes after a finished head do not change it");
            const ParsedHead alone = parseRequestHead(input.substr(0, parsed.size));
            require(alone.state == HeadState::Complete && alone.size == parsed.size &&
                        sameRequest(alone.request, parsed.request),
                    "a finished head reads the same on its own");
            require(!parsed.request.method.empty() && !hasLineBreak(parsed.request.method) &&
                        !hasLineBreak(parsed.request.path) && !hasLineBreak(parsed.request.host),
                    "no line break reaches a field of a request");
            break;
        }
        case HeadState::Malformed:
            require(extended.state == HeadState::Malformed,
                    "more bytes never mend a malformed head");
            break;
        case HeadState::Incomplete:
            require(extended.state != HeadState::Incomplete, "a following request finishes a head");
            break;
    }
}

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as the socket hands them over: one char per byte.
    const std::string_view input(reinterpret_cast<const char*>(data), size);  // NOLINT
    mvs::fuzz::checkHead(input);
    return 0;
}
