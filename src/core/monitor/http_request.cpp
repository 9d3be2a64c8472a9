#include "core/monitor/http_request.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace mvs {
namespace {

bool isTokenChar(char c) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           kSymbols.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool hasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return out;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

/// The lines of the head, each without its LF or CRLF; a bare LF ends a line as well.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    /// The next whole line, or nullopt when the buffer ends before its LF.
    std::optional<std::string_view> next() {
        const auto end = text_.find('\n', at_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view line = text_.substr(at_, end - at_);
        at_ = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }
    [[nodiscard]] std::size_t consumed() const { return at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool readRequestLine(std::string_view line, HttpRequest& request) {
    const auto firstSpace = line.find(' ');
    const auto lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        return false;
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!isToken(method) || target.empty() || hasControlOrSpace(target)) {
        return false;
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return false;
    }
    request.method = method;
    request.path = target.substr(0, target.find_first_of("?#"));
    request.http10 = version == "HTTP/1.0";
    return true;
}

/// A field value may hold visible characters, blanks and bytes above 127, never a control such as
/// a bare CR, which readers disagree about (one ends the line there, another does not).
bool isFieldValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

bool readField(std::string_view line, HttpRequest& request) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
        return false;  // also a folded line, which starts with white space
    }
    if (!isFieldValue(line.substr(colon + 1))) {
        return false;
    }
    const std::string name = lowered(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (name == "host") {
        if (request.hasHost) {
            return false;  // two hosts: which one was meant is anyone's guess
        }
        request.hasHost = true;
        request.host = value;
    } else if (name == "connection") {
        request.wantsClose =
            request.wantsClose || lowered(value).find("close") != std::string::npos;
    } else if (name == "content-length") {
        if (value.empty() ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        request.hasBody = request.hasBody || value.find_first_not_of('0') != std::string_view::npos;
    } else if (name == "transfer-encoding") {
        request.hasBody = true;
    }
    return true;
}

}  // namespace

ParsedHead parseRequestHead(std::string_view buffer) {
    ParsedHead parsed;
    Lines lines(buffer);
    std::optional<std::string_view> line = lines.next();
    // Blank lines before a request are tolerated, as after a client's stray CRLF.
    while (line && line->empty()) {
        line = lines.next();
    }
    if (!line) {
        return parsed;
    }
    if (!readRequestLine(*line, parsed.request)) {
        parsed.state = HeadState::Malformed;
        return parsed;
    }
    while ((line = lines.next())) {
        if (line->empty()) {
            parsed.state = HeadState::Complete;
            parsed.size = lines.consumed();
            return parsed;
        }
        if (!readField(*line, parsed.request)) {
            parsed.state = HeadState::Malformed;
            return parsed;
        }
    }
    return parsed;
}

}  // namespace mvs
