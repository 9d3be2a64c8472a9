#include "win32/com_port_names.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>

#include "win32/system_text.h"

namespace mvs {
namespace {

struct DeviceListDestroyer {
    void operator()(HDEVINFO list) const noexcept { ::SetupDiDestroyDeviceInfoList(list); }
};
using DeviceList = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, DeviceListDestroyer>;

struct KeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

bool sameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

/// The device's "PortName" ("COM5"); empty when it has none (a printer port has "LPT1").
std::wstring portNameOf(HDEVINFO list, SP_DEVINFO_DATA& device) {
    HKEY opened = ::SetupDiOpenDevRegKey(list, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE) {
        return {};
    }
    const RegistryKey key(opened);
    std::array<wchar_t, 64> name{};
    DWORD size = sizeof(name) - sizeof(wchar_t);  // room for the end the value may lack
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), L"PortName", nullptr, &type,
                           reinterpret_cast<BYTE*>(name.data()), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return name.data();
}

}  // namespace

std::vector<ComPortName> systemComPortNames() {
    std::vector<ComPortName> names;
    HDEVINFO made = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (made == INVALID_HANDLE_VALUE) {
        return names;
    }
    const DeviceList list(made);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(list.get(), index, &device) != 0; ++index) {
        const std::wstring port = portNameOf(list.get(), device);
        std::array<wchar_t, 256> friendly{};
        if (port.empty() ||
            ::SetupDiGetDeviceRegistryPropertyW(list.get(), &device, SPDRP_FRIENDLYNAME, nullptr,
                                                reinterpret_cast<BYTE*>(friendly.data()),
                                                sizeof(friendly) - sizeof(wchar_t), nullptr) == 0) {
            continue;
        }
        names.push_back({utf8Of(port), utf8Of(friendly.data())});
    }
    return names;
}

std::vector<ComPortEntry> comPortEntries(const std::string& present,
                                         const std::vector<ComPortName>& names) {
    std::vector<ComPortEntry> entries;
    for (std::size_t i = 0; i < present.size(); ++i) {
        if (present[i] == '\0') {
            continue;
        }
        const std::string port = "COM" + std::to_string(i + 1);
        const std::string path = R"(\\.\)" + port;
        const auto named = std::ranges::find_if(
            names, [&port](const ComPortName& each) { return sameLetters(each.port, port); });
        if (named == names.end() || named->friendlyName.empty()) {
            entries.push_back({path, path});
            continue;
        }
        const std::string said = "(" + port + ")";
        const bool saysPort = named->friendlyName.find(said) != std::string::npos;
        entries.push_back(
            {path, saysPort ? named->friendlyName : named->friendlyName + " " + said});
    }
    return entries;
}

}  // namespace mvs
