#pragma once
// The program as a Windows service: the thread handed to the Service Control Manager, the
// states reported to it (start pending, running, stop pending, stopped), its stop and
// shut-down controls turned into a stop of the message loop, and its device events (a COM port
// plugged in) handed to the loop's window as the system's news.

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "win32/com_port_arrivals.h"
#include "win32/message_loop.h"

namespace mvs {

/// What the service's body sees of the Service Control Manager.
class ServiceSession {
public:
    ServiceSession() = default;
    ServiceSession(const ServiceSession&) = delete;
    ServiceSession& operator=(const ServiceSession&) = delete;
    ServiceSession(ServiceSession&&) = delete;
    ServiceSession& operator=(ServiceSession&&) = delete;
    ~ServiceSession() = default;

    /// The handle the manager gave for this service's reports; nothing is reported before.
    void attach(SERVICE_STATUS_HANDLE handle) { handle_.store(handle); }

    /// Starting: the manager waits up to `waitHintMs` for the next report.
    void reportStartPending(DWORD waitHintMs);
    /// Running: stop and shut-down controls are taken from now on.
    void reportRunning();
    /// Stopped, with the body's exit status (0 is no error, any other a service-specific one).
    void reportStopped(int exitStatus);

    /// Called by the control handler for a stop or shut-down: reports stop pending and runs
    /// the stop handler once (on the manager's thread).
    void requestStop();
    /// The stop handler; a stop requested before there was one runs it at once.
    void setStopHandler(std::function<void()> onStop);

    /// The handle the manager gave for this service; null before attach().
    [[nodiscard]] SERVICE_STATUS_HANDLE handle() const { return handle_.load(); }
    /// Called by the control handler for a device event: a COM port's arrival runs the arrival
    /// handler (on the manager's thread), any other event nothing.
    void deviceEvent(DWORD eventType, const void* eventData);
    void setComPortArrivalHandler(std::function<void()> onArrival);

private:
    void report(DWORD state, DWORD controls, DWORD waitHintMs, int exitStatus = 0);

    std::atomic<SERVICE_STATUS_HANDLE> handle_{nullptr};
    std::mutex mutex_;
    std::mutex reportMutex_;
    std::function<void()> onStop_;
    std::function<void()> onComPortArrival_;
    bool stopRequested_ = false;
    bool stopHandled_ = false;
    DWORD checkPoint_ = 0;
};

/// While it lives, the service's stop and shut-down controls run `onStop` once on the loop's
/// thread, as ConsoleStop does for the console's events.
class ServiceStop {
public:
    ServiceStop(ServiceSession& session, MessageLoop& loop, std::function<void()> onStop);
    ServiceStop(const ServiceStop&) = delete;
    ServiceStop& operator=(const ServiceStop&) = delete;
    ServiceStop(ServiceStop&&) = delete;
    ServiceStop& operator=(ServiceStop&&) = delete;
    ~ServiceStop();

private:
    ServiceSession& session_;
};

/// While it lives, the service is registered for the news of COM ports, and each arrival is
/// sent to the loop's window as the system sends its own (WM_DEVICECHANGE), on the loop's
/// thread: the engine hears of it as the console program does.
class ServiceDeviceEvents {
public:
    ServiceDeviceEvents(ServiceSession& session, MessageLoop& loop);
    ServiceDeviceEvents(const ServiceDeviceEvents&) = delete;
    ServiceDeviceEvents& operator=(const ServiceDeviceEvents&) = delete;
    ServiceDeviceEvents(ServiceDeviceEvents&&) = delete;
    ServiceDeviceEvents& operator=(ServiceDeviceEvents&&) = delete;
    ~ServiceDeviceEvents();

private:
    ServiceSession& session_;
    DeviceNotification registration_;
};

/// Hands this thread to the Service Control Manager (StartServiceCtrlDispatcherW) and runs
/// `body` as the service `name` ("mvsource", "mvsource-NAME") on the thread the manager starts;
/// returns the body's exit status once the service has stopped. When the manager cannot be
/// reached (the program was not started by it), returns nullopt with nothing run.
std::optional<int> runAsService(std::wstring_view name, std::function<int(ServiceSession&)> body);

}  // namespace mvs
