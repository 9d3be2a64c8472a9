#pragma once
// The system's announcements of COM ports as the engine's device watch on Windows: while a port
// is missing, the loop's window is registered for the COM port interface class
// (RegisterDeviceNotificationW), and each arrival of one is news. The announcement names the
// device's interface, not its COM number, so any COM port that arrives may be the missing one;
// a try of the port settles it. The service's own device events reach the same window
// (ServiceDeviceEvents, service_main.h), so both programs take one path to the engine.

#include <winsock2.h>
// winsock2.h must come before windows.h.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "core/device_watch.h"
#include "win32/message_loop.h"

namespace mvs {

/// The COM port interface class (GUID_DEVINTERFACE_COMPORT).
const GUID& comPortInterfaceClass();

/// Whether a device event (WM_DEVICECHANGE's or a service's) tells of a COM port's arrival.
bool announcesComPortArrival(WPARAM event, const void* data);

/// Sends `window` the system's news of a COM port's arrival, as the system sends it.
void sendComPortArrival(HWND window);

/// A registration for device news, undone when it goes.
using DeviceNotification =
    std::unique_ptr<std::remove_pointer_t<HDEVNOTIFY>, decltype(&::UnregisterDeviceNotification)>;

/// Registers `recipient` (a window, or with DEVICE_NOTIFY_SERVICE_HANDLE a service's status
/// handle) for the COM port interface class; an empty registration when the system refuses.
DeviceNotification registerForComPorts(HANDLE recipient, DWORD recipientKind);

class ComPortArrivals final : public DeviceWatch {
public:
    /// `loop` must outlive the watch, which takes its device news while it lives.
    explicit ComPortArrivals(MessageLoop& loop);
    ComPortArrivals(const ComPortArrivals&) = delete;
    ComPortArrivals& operator=(const ComPortArrivals&) = delete;
    ComPortArrivals(ComPortArrivals&&) = delete;
    ComPortArrivals& operator=(ComPortArrivals&&) = delete;
    ~ComPortArrivals() override;

    void setArrivalHandler(std::function<void()> onArrival) override;
    /// Registers the loop's window for COM port news; the device's name plays no part.
    void watch(const std::string& device) override;
    void stop() override;

private:
    void onDeviceChange(WPARAM event, LPARAM data) const;

    MessageLoop& loop_;
    DeviceNotification registration_{nullptr, &::UnregisterDeviceNotification};
    bool watching_ = false;
    std::function<void()> onArrival_;
};

}  // namespace mvs
