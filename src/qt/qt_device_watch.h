#pragma once
// The core's device watch on Linux: the POSIX layer's inotify watch of the device's folder, its
// descriptor read when Qt's event loop says it has news.

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>

#include "core/device_watch.h"
#include "posix/device_folder_watch.h"

namespace mvs {

class QtDeviceWatch final : public DeviceWatch {
public:
    QtDeviceWatch();
    QtDeviceWatch(const QtDeviceWatch&) = delete;
    QtDeviceWatch& operator=(const QtDeviceWatch&) = delete;
    QtDeviceWatch(QtDeviceWatch&&) = delete;
    QtDeviceWatch& operator=(QtDeviceWatch&&) = delete;
    ~QtDeviceWatch() override = default;

    void setArrivalHandler(std::function<void()> onArrival) override;
    void watch(const std::string& device) override;
    void stop() override;

private:
    void onReadable();

    DeviceFolderWatch folders_;
    std::unique_ptr<QSocketNotifier> notifier_;  ///< none without inotify
    std::function<void()> onArrival_;
};

}  // namespace mvs
