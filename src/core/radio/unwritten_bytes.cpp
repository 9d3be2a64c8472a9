#include "core/radio/unwritten_bytes.h"

#include <algorithm>

namespace mvs {

void UnwrittenBytes::add(const Bytes& data) {
    if (empty()) {
        bytes_.clear();
        from_ = 0;
    }
    bytes_ += data;
}

std::size_t UnwrittenBytes::drop() noexcept {
    const std::size_t dropped = size();
    bytes_.clear();
    bytes_.shrink_to_fit();
    from_ = 0;
    return dropped;
}

void UnwrittenBytes::taken(std::size_t count) {
    from_ += std::min(count, size());
    if (empty()) {
        drop();  // all gone: the queue starts again from nothing
    }
}

}  // namespace mvs
