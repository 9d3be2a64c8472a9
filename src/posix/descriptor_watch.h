#pragma once
// The event loop's watch over a descriptor, for bytes to read or for room to write: the port
// through which the owner of a line learns, without waiting, that the radio has sent something
// or that the bytes it holds back can go. The program's event loop supplies it (Qt's in both
// programs).

#include <cstdint>
#include <functional>
#include <memory>

namespace mvs {

/// What a watch waits for.
enum class Readiness : std::uint8_t {
    Readable,  ///< bytes to read, or the line has hung up (a read then tells how)
    Writable,  ///< room to write
};

class DescriptorWatch {
public:
    DescriptorWatch() = default;
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;
    DescriptorWatch(DescriptorWatch&&) = delete;
    DescriptorWatch& operator=(DescriptorWatch&&) = delete;
    virtual ~DescriptorWatch() = default;
    /// From now on, calls the watch's handler from the event loop on every turn that finds the
    /// descriptor ready, until disarmed. A descriptor stays ready until it is read or filled: the
    /// owner disarms the watch when it leaves the readiness as it is (bytes left for a later
    /// read, bytes waiting for room), or the loop would call again and again.
    virtual void arm() = 0;
    virtual void disarm() = 0;
};

class DescriptorWatcher {
public:
    DescriptorWatcher() = default;
    DescriptorWatcher(const DescriptorWatcher&) = delete;
    DescriptorWatcher& operator=(const DescriptorWatcher&) = delete;
    DescriptorWatcher(DescriptorWatcher&&) = delete;
    DescriptorWatcher& operator=(DescriptorWatcher&&) = delete;
    virtual ~DescriptorWatcher() = default;
    /// A disarmed watch over `descriptor` for `readiness`; the descriptor must outlive it.
    [[nodiscard]] virtual std::unique_ptr<DescriptorWatch> watch(int descriptor,
                                                                 Readiness readiness,
                                                                 std::function<void()> onReady) = 0;
};

}  // namespace mvs
