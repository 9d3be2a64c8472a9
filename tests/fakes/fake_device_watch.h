#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/device_watch.h"

namespace mvs::test {

/// A device watch that keeps what it is asked to watch; a test announces the device through
/// announce(), as the system's news would from the event loop.
class FakeDeviceWatch : public DeviceWatch {
public:
    void setArrivalHandler(std::function<void()> onArrival) override {
        onArrival_ = std::move(onArrival);
    }
    void watch(const std::string& device) override { watched = device; }
    void stop() override { watched.reset(); }

    /// The system says a device came; nothing happens without a handler.
    void announce() const {
        if (onArrival_) {
            onArrival_();
        }
    }
    [[nodiscard]] bool hasHandler() const { return static_cast<bool>(onArrival_); }

    std::optional<std::string> watched;  ///< the device watched for, until stopped

private:
    std::function<void()> onArrival_;
};

}  // namespace mvs::test
