#pragma once
// The system's news of serial devices: a device node made in a folder, a COM port announced. A
// gateway whose port went missing watches for it to come back and tries the port at once,
// instead of at its next fallback try; the platform's watch calls its handler from the event
// loop when the device may have come. Where a system announces nothing (a pseudo-terminal under
// Wine), the watch stays silent and the fallback tries are all there is.

#include <functional>
#include <string>

namespace mvs {

class DeviceWatch {
public:
    DeviceWatch() = default;
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;
    DeviceWatch(DeviceWatch&&) = delete;
    DeviceWatch& operator=(DeviceWatch&&) = delete;
    virtual ~DeviceWatch() = default;

    /// Called from the event loop when the watched device may have come; an empty handler
    /// silences the watch.
    virtual void setArrivalHandler(std::function<void()> onArrival) = 0;
    /// Watches for `device` (the path or name the port is opened with) until stop().
    virtual void watch(const std::string& device) = 0;
    virtual void stop() = 0;
};

/// The watch of a platform that hears of no device: it never calls.
DeviceWatch& noDeviceWatch();

}  // namespace mvs
