#include "win32/com_port_arrivals.h"

#include <dbt.h>
#include <initguid.h>
// initguid.h first: the COM port class's GUID is defined here, not only declared.
#include <winioctl.h>

#include <cstring>
#include <utility>

namespace mvs {

const GUID& comPortInterfaceClass() {
    return GUID_DEVINTERFACE_COMPORT;
}

bool announcesComPortArrival(WPARAM event, const void* data) {
    if (event != DBT_DEVICEARRIVAL || data == nullptr) {
        return false;
    }
    DEV_BROADCAST_HDR header{};
    std::memcpy(&header, data, sizeof header);
    if (header.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header.dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)) {
        return false;
    }
    DEV_BROADCAST_DEVICEINTERFACE_W device{};
    std::memcpy(&device, data, sizeof device);
    return ::IsEqualGUID(device.dbcc_classguid, comPortInterfaceClass()) != 0;
}

void sendComPortArrival(HWND window) {
    DEV_BROADCAST_DEVICEINTERFACE_W device{};
    device.dbcc_size = sizeof device;
    device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device.dbcc_classguid = comPortInterfaceClass();
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&device));
}

DeviceNotification registerForComPorts(HANDLE recipient, DWORD recipientKind) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = comPortInterfaceClass();
    return {::RegisterDeviceNotificationW(recipient, &filter, recipientKind),
            &::UnregisterDeviceNotification};
}

ComPortArrivals::ComPortArrivals(MessageLoop& loop) : loop_(loop) {
    loop_.setDeviceChangeHandler(
        [this](WPARAM event, LPARAM data) { onDeviceChange(event, data); });
}

ComPortArrivals::~ComPortArrivals() {
    loop_.setDeviceChangeHandler({});
}

void ComPortArrivals::setArrivalHandler(std::function<void()> onArrival) {
    onArrival_ = std::move(onArrival);
}

void ComPortArrivals::watch(const std::string& /*device*/) {
    watching_ = true;
    if (!registration_) {
        // A system that refuses leaves the fallback tries to find the port.
        registration_ = registerForComPorts(loop_.window(), DEVICE_NOTIFY_WINDOW_HANDLE);
    }
}

void ComPortArrivals::stop() {
    watching_ = false;
    registration_.reset();
}

void ComPortArrivals::onDeviceChange(WPARAM event, LPARAM data) const {
    if (watching_ && onArrival_ &&
        announcesComPortArrival(event, reinterpret_cast<const void*>(data))) {
        onArrival_();
    }
}

}  // namespace mvs
