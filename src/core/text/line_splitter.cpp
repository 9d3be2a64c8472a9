#include "core/text/line_splitter.h"

namespace mvs {
namespace {

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
}

}  // namespace

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t room = kMaxLine - pending_.size();
        if (end == std::string_view::npos || end > room) {
            const std::size_t taken = std::min(bytes.size(), room);
            pending_.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (pending_.size() == kMaxLine) {
                lines.push_back(std::move(pending_));
                pending_.clear();
            }
            continue;
        }
        pending_.append(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
        dropCarriageReturn(pending_);
        lines.push_back(std::move(pending_));
        pending_.clear();
    }
    return lines;
}

std::vector<std::string> LineSplitter::finish() {
    if (pending_.empty()) {
        return {};
    }
    std::vector<std::string> lines{std::move(pending_)};
    pending_.clear();
    dropCarriageReturn(lines.front());
    return lines;
}

}  // namespace mvs
