#pragma once
// What every serial port keeps of a write the driver has not taken yet, and the one rule for the
// size of its queues: the port hands the driver what it takes now and keeps the rest here, so
// that a write never holds up the loop for a slow radio.

#include <cstddef>
#include <string_view>

#include "core/ports.h"

namespace mvs {

/// The largest count `CommInCount` reports: the 16-bit figure its callers work with.
inline constexpr int kLargestQueueCount = 32767;

/// A driver's queue count as `CommInCount` reports it. A larger count is reported as 32,767: the
/// one caller only asks whether anything waits and then reads every byte, so a busy line is
/// never taken for a failed one (which would close a working port and lose what waits).
[[nodiscard]] constexpr int queueCount(std::size_t bytes) {
    return bytes > static_cast<std::size_t>(kLargestQueueCount) ? kLargestQueueCount
                                                                : static_cast<int>(bytes);
}

class UnwrittenBytes {
public:
    /// Queues `data` behind what already waits.
    void add(const Bytes& data);
    [[nodiscard]] std::size_t size() const { return bytes_.size() - from_; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    /// Drops every waiting byte and gives back its storage; returns how many were dropped.
    std::size_t drop() noexcept;

    /// Offers the waiting bytes to `put`, which returns how many of them the driver took (0 when
    /// it has no room now) and throws when the line fails; offers the rest again until it takes
    /// none or none waits. Returns how many still wait. A failed line drops every waiting byte
    /// before the error goes on.
    template <typename Put>
    std::size_t writeTo(Put&& put) {
        try {
            while (!empty()) {
                const std::size_t took = put(waiting());
                if (took == 0) {
                    break;
                }
                taken(took);
            }
        } catch (...) {
            drop();
            throw;
        }
        return size();
    }

private:
    [[nodiscard]] std::string_view waiting() const {
        return std::string_view(bytes_).substr(from_);
    }
    /// `count` bytes from the front went to the driver.
    void taken(std::size_t count);

    Bytes bytes_;
    std::size_t from_ = 0;
};

}  // namespace mvs
