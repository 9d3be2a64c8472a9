#include "core/device_watch.h"

namespace mvs {
namespace {

class SilentDeviceWatch final : public DeviceWatch {
public:
    void setArrivalHandler(std::function<void()> /*onArrival*/) override {}
    void watch(const std::string& /*device*/) override {}
    void stop() override {}
};

}  // namespace

DeviceWatch& noDeviceWatch() {
    // Holds nothing and changes nothing, so one instance serves every engine.
    static SilentDeviceWatch silent;
    return silent;
}

}  // namespace mvs
