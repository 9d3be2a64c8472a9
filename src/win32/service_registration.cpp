/*
 * Creates a service and its event source, or stops and deletes them, through the Service Control
 * Manager and the registry. Installing creates the service first, then sets its description and
 * restart rules, then writes the source's key; uninstalling stops the service, waits, deletes it
 * and then removes the key. Handles belong to unique_ptr types that close them on every return.
 * Both functions end at the first failure they report, giving the name of the call and the
 * system's text for its error.
 */
#include "win32/service_registration.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <type_traits>

#include "win32/service_command_line.h"
#include "win32/system_text.h"

namespace mvs {
namespace {

// Service handles and registry keys each have their own closing call, hence two deleters;
// unique_ptr does not call them for null.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const noexcept { ::CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

constexpr const wchar_t* kDescription =
    L"Joins the base radio on its COM port to the Zantor data server.";
constexpr std::wstring_view kEventSourcesKey =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

/// The event log's key of the service's source, which carries the service's name.
std::wstring eventSourceKey(const ServiceIdentity& service) {
    return std::wstring(kEventSourcesKey) + service.name;
}
constexpr DWORD kRestartDelayMs = 60000;
constexpr DWORD kResetFailuresAfterS = 86400;
constexpr auto kStopWait = std::chrono::seconds(30);

// The default argument is evaluated at the call, before the body can disturb the last error.
// Registry functions return their status instead, so their callers pass it in.
std::string failure(const char* call, DWORD error = ::GetLastError()) {
    return std::string(call) + ": " + systemErrorText(error);
}

ServiceHandle openManager(DWORD access) {
    return ServiceHandle(::OpenSCManagerW(nullptr, nullptr, access));
}

/// The event log's entry for the source: the program holds the message table of its events.
std::optional<std::string> registerEventSource(const std::filesystem::path& program,
                                               const ServiceIdentity& service) {
    // The raw key gets its owner only after the call has succeeded. A key that already exists is
    // opened, and its values are overwritten.
    HKEY opened = nullptr;
    const LSTATUS created =
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, eventSourceKey(service).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (created != ERROR_SUCCESS) {
        return failure("RegCreateKeyExW", static_cast<DWORD>(created));
    }
    const RegistryKey key(opened);
    const std::wstring file = program.wstring();
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    // The size is in bytes and includes the closing null: a path of 10 characters takes (10 + 1) *
    // 2 = 22 bytes.
    LSTATUS status = ::RegSetValueExW(key.get(), L"EventMessageFile", 0, REG_EXPAND_SZ,
                                      reinterpret_cast<const BYTE*>(file.c_str()),
                                      static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    // The second value is written only after the first succeeded, so status holds the first error.
    if (status == ERROR_SUCCESS) {
        status = ::RegSetValueExW(key.get(), L"TypesSupported", 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&types), sizeof(types));
    }
    if (status != ERROR_SUCCESS) {
        return failure("RegSetValueExW", static_cast<DWORD>(status));
    }
    return std::nullopt;
}

/// A description in the services list, and a restart a minute after the process fails. Neither
/// is needed to run, so a refusal is not a failure of the installation.
void describe(SC_HANDLE service) {
    // The structure wants a pointer to writable text, so the constant is copied.
    std::wstring description = kDescription;
    SERVICE_DESCRIPTIONW text{description.data()};
    ::ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &text);
    // The first, second and third failure each use their own entry, and later ones repeat the
    // last. The count starts again after 86400 s, one day, without a failure.
    std::array<SC_ACTION, 3> actions{{{SC_ACTION_RESTART, kRestartDelayMs},
                                      {SC_ACTION_RESTART, kRestartDelayMs},
                                      {SC_ACTION_RESTART, kRestartDelayMs}}};
    SERVICE_FAILURE_ACTIONSW failures{};
    failures.dwResetPeriod = kResetFailuresAfterS;
    failures.cActions = static_cast<DWORD>(actions.size());
    failures.lpsaActions = actions.data();
    ::ChangeServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failures);
}

bool isStopped(SC_HANDLE service) {
    SERVICE_STATUS status{};
    // A query that fails counts as stopped, so that the wait ends instead of running to its
    // deadline.
    return ::QueryServiceStatus(service, &status) == 0 || status.dwCurrentState == SERVICE_STOPPED;
}

}  // namespace

std::optional<std::string> installService(const std::filesystem::path& program,
                                          const std::filesystem::path& settings,
                                          const ServiceIdentity& service) {
    const ServiceHandle manager = openManager(SC_MANAGER_CREATE_SERVICE);
    if (!manager) {
        return failure("OpenSCManagerW");
    }
    const std::wstring binaryPath = serviceBinaryPath(program, settings, service.instance);
    // Full access is asked for because describe changes the configuration through this handle, and
    // setting a restart action needs the right to start the service. The null account name means
    // LocalSystem.
    const ServiceHandle created(::CreateServiceW(
        manager.get(), service.name.c_str(), service.displayName.c_str(), SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, binaryPath.c_str(),
        nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!created) {
        return failure("CreateServiceW");
    }
    describe(created.get());
    // By now the service exists and stays registered whatever this returns; an error here concerns
    // the event source alone.
    return registerEventSource(program, service);
}

std::optional<std::string> uninstallService(const ServiceIdentity& identity) {
    const ServiceHandle manager = openManager(SC_MANAGER_CONNECT);
    if (!manager) {
        return failure("OpenSCManagerW");
    }
    // The three rights match the calls made on this handle: ControlService, QueryServiceStatus and
    // DeleteService.
    const ServiceHandle service(::OpenServiceW(manager.get(), identity.name.c_str(),
                                               SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) {
        return failure("OpenServiceW");
    }
    SERVICE_STATUS status{};
    // The control is refused when the service is not running, for one; the wait is then skipped
    // and the deletion still tried.
    if (::ControlService(service.get(), SERVICE_CONTROL_STOP, &status) != 0) {
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        // Polls four times a second, about 120 times in the 30 s. Reaching the deadline is no
        // error: DeleteService only marks a service that still runs, and the system removes it
        // once it has stopped and its handles are closed.
        while (!isStopped(service.get()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    if (::DeleteService(service.get()) == 0) {
        return failure("DeleteService");
    }
    // The source goes with the service; a source never registered is no failure.
    const LSTATUS removed = ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, eventSourceKey(identity).c_str());
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
        return failure("RegDeleteKeyW", static_cast<DWORD>(removed));
    }
    return std::nullopt;
}

}  // namespace mvs
