#pragma once
// Signals taken out of normal delivery and read from a descriptor (Linux signalfd), so that an
// event loop handles them as ordinary events between two others, never inside one.

#include <csignal>
#include <initializer_list>
#include <optional>
#include <vector>

#include "posix/unique_fd.h"

namespace mvs {

/// Blocks the signals for the calling thread, and for every thread it starts afterwards: call it
/// before any other thread starts, so that none of them is interrupted by them instead.
/// Throws std::system_error.
void blockSignalDelivery(std::initializer_list<int> numbers);

class SignalDescriptor {
public:
    /// Blocks the signals for the calling thread and opens the descriptor (non-blocking);
    /// throws std::system_error.
    explicit SignalDescriptor(std::initializer_list<int> numbers);
    /// Drops the signals still waiting (a second Ctrl+C during a stop has been answered by the
    /// stop itself), then restores the signal mask found at the start.
    ~SignalDescriptor();
    SignalDescriptor(const SignalDescriptor&) = delete;
    SignalDescriptor& operator=(const SignalDescriptor&) = delete;
    SignalDescriptor(SignalDescriptor&&) = delete;
    SignalDescriptor& operator=(SignalDescriptor&&) = delete;

    /// Readable while a signal waits.
    [[nodiscard]] int fd() const { return fd_.get(); }
    /// The next signal that arrived; nullopt when none waits.
    std::optional<int> next();
    /// Every signal that arrived since the last call, in order.
    std::vector<int> takeAll();

private:
    sigset_t previousMask_{};
    UniqueFd fd_;
};

}  // namespace mvs
