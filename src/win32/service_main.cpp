/*
 * Runs a function as the body of a Windows service and turns the manager's controls into work for
 * the message loop. runAsService publishes a Dispatch and blocks in the dispatcher, while
 * serviceMain picks it up on another thread, attaches a session and runs the body between the
 * start pending and stopped reports. Controls arrive on a different thread from the body's, so the
 * session guards its handlers with one mutex and its reports with another. ServiceStop and
 * ServiceDeviceEvents install handlers that only post to the loop, so the loop has to outlive
 * them.
 */
#include "win32/service_main.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>

#include "launch/command_line.h"

namespace mvs {
namespace {

/// How long the manager is told to wait for the next report while the service starts (the
/// settings load, the port opens) or stops (the links and the port close at once).
constexpr DWORD kStartWaitHintMs = 10000;
constexpr DWORD kStopWaitHintMs = 10000;

struct Dispatch {
    std::wstring name;
    std::function<int(ServiceSession&)> body;
    // Stays a failure when serviceMain returns before it has run the body.
    int exitStatus = kExitFailure;
};

/// The manager calls the service's main function with nothing but its arguments, so the one
/// dispatch in progress is found here; runAsService sets and clears it.
std::atomic<Dispatch*>& currentDispatch() {
    static std::atomic<Dispatch*> dispatch{nullptr};
    return dispatch;
}

DWORD WINAPI onControl(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context) {
    // The context is the session that serviceMain passed when it registered this handler.
    auto* session = static_cast<ServiceSession*>(context);
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            session->requestStop();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        case SERVICE_CONTROL_DEVICEEVENT:
            session->deviceEvent(eventType, eventData);
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI serviceMain(DWORD /*argc*/, LPWSTR* /*argv*/) {
    Dispatch* dispatch = currentDispatch().load();
    if (dispatch == nullptr) {
        return;
    }
    // The session outlives every control: the manager sends none after the stopped report.
    ServiceSession session;
    SERVICE_STATUS_HANDLE handle =
        ::RegisterServiceCtrlHandlerExW(dispatch->name.c_str(), &onControl, &session);
    if (handle == nullptr) {
        return;
    }
    // The handle has to be attached before the first report, as report does nothing without one.
    session.attach(handle);
    session.reportStartPending(kStartWaitHintMs);
    // The status is stored before the stopped report, because that report lets the dispatcher
    // return and runAsService read it.
    dispatch->exitStatus = dispatch->body(session);
    session.reportStopped(dispatch->exitStatus);
}

}  // namespace

void ServiceSession::reportStartPending(DWORD waitHintMs) {
    report(SERVICE_START_PENDING, 0, waitHintMs);
}

void ServiceSession::reportRunning() {
    report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0);
}

void ServiceSession::reportStopped(int exitStatus) {
    report(SERVICE_STOPPED, 0, 0, exitStatus);
}

void ServiceSession::requestStop() {
    std::function<void()> onStop;
    {
        const std::lock_guard lock(mutex_);
        // Remembered even when no handler is set yet, so that setStopHandler can catch up on it.
        stopRequested_ = true;
        if (!onStop_ || stopHandled_) {
            return;
        }
        stopHandled_ = true;
        // The handler is copied under the lock and called after it is released, so it may itself
        // call into the session without a deadlock.
        onStop = onStop_;
    }
    // Reported before the handler runs; otherwise the body could end and report stopped first, and
    // this would follow it.
    report(SERVICE_STOP_PENDING, 0, kStopWaitHintMs);
    onStop();
}

void ServiceSession::setStopHandler(std::function<void()> onStop) {
    {
        const std::lock_guard lock(mutex_);
        onStop_ = std::move(onStop);
        if (!stopRequested_ || !onStop_) {
            return;
        }
    }
    // Called with the lock released, since requestStop takes the same non-recursive mutex. If a
    // control gets there first, stopHandled_ keeps the handler from running twice.
    requestStop();
}

void ServiceSession::deviceEvent(DWORD eventType, const void* eventData) {
    if (!announcesComPortArrival(eventType, eventData)) {
        return;
    }
    std::function<void()> onArrival;
    {
        const std::lock_guard lock(mutex_);
        onArrival = onComPortArrival_;
    }
    if (onArrival) {
        onArrival();
    }
}

void ServiceSession::setComPortArrivalHandler(std::function<void()> onArrival) {
    const std::lock_guard lock(mutex_);
    onComPortArrival_ = std::move(onArrival);
}

void ServiceSession::report(DWORD state, DWORD controls, DWORD waitHintMs, int exitStatus) {
    SERVICE_STATUS_HANDLE handle = handle_.load();
    if (handle == nullptr) {
        return;
    }
    // The body's thread and the manager's both report; the check points must rise in order.
    const std::lock_guard lock(reportMutex_);
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = controls;
    // The specific code counts only beside ERROR_SERVICE_SPECIFIC_ERROR: a body that returns 3 is
    // reported with that error and 3, one that returns 0 with NO_ERROR.
    status.dwWin32ExitCode = exitStatus == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = static_cast<DWORD>(exitStatus);
    const bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    // The counter is never reset, so a start pending report with 1 is followed by a stop pending
    // one with 2; settled states report 0.
    status.dwCheckPoint = pending ? ++checkPoint_ : 0;
    status.dwWaitHint = waitHintMs;
    ::SetServiceStatus(handle, &status);
}

ServiceStop::ServiceStop(ServiceSession& session, MessageLoop& loop, std::function<void()> onStop)
    : session_(session) {
    session_.setStopHandler([&loop, stop = std::move(onStop)] { loop.post(stop); });
}

ServiceStop::~ServiceStop() {
    session_.setStopHandler({});
}

ServiceDeviceEvents::ServiceDeviceEvents(ServiceSession& session, MessageLoop& loop)
    : session_(session),
      registration_(session.handle() != nullptr
                        ? registerForComPorts(session.handle(), DEVICE_NOTIFY_SERVICE_HANDLE)
                        : DeviceNotification{nullptr, &::UnregisterDeviceNotification}) {
    // The manager's thread only posts; the window is looked up and the arrival sent on the loop's
    // thread.
    session_.setComPortArrivalHandler(
        [&loop] { loop.post([&loop] { sendComPortArrival(loop.window()); }); });
}

ServiceDeviceEvents::~ServiceDeviceEvents() {
    // This runs before the members are destroyed, so an event that still comes in meanwhile finds
    // no handler.
    session_.setComPortArrivalHandler({});
}

std::optional<int> runAsService(std::wstring_view serviceName,
                                std::function<int(ServiceSession&)> body) {
    // It may live on this stack because the dispatcher call below returns only when the service
    // has stopped or the manager could not be reached.
    Dispatch dispatch{std::wstring(serviceName), std::move(body)};
    currentDispatch().store(&dispatch);
    std::wstring name(serviceName);
    // The entry with two nulls marks the end of the table.
    const std::array<SERVICE_TABLE_ENTRYW, 2> table{
        {{name.data(), &serviceMain}, {nullptr, nullptr}}};
    const bool dispatched = ::StartServiceCtrlDispatcherW(table.data()) != 0;
    currentDispatch().store(nullptr);
    if (!dispatched) {
        return std::nullopt;
    }
    return dispatch.exitStatus;
}

}  // namespace mvs
