#include "serial/serial_devices.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/text/text.h"
#include "posix/unique_fd.h"

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace mvs {
namespace {

namespace fs = std::filesystem;

constexpr int kPortMapLength = 255;

/// The number after `prefix` when `name` is the prefix followed by digits only.
std::optional<int> lineNumber(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return valueOf(digits);
}

/// The numbers of the nodes /dev/<prefix><n>, ascending.
std::vector<int> nodeNumbers(const fs::path& dev, std::string_view prefix) {
    std::vector<int> numbers;
    std::error_code error;
    for (fs::directory_iterator it(dev, error), end; !error && it != end; it.increment(error)) {
        if (const auto number = lineNumber(it->path().filename().string(), prefix)) {
            numbers.push_back(*number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

/// The UART type the kernel reports for ttyS<index> in sysfs (0 for none); nullopt when the
/// attribute is not there.
std::optional<int> sysfsUartType(const DeviceRoots& roots, int index) {
    std::ifstream in(roots.sys / "class" / "tty" / ("ttyS" + std::to_string(index)) / "type");
    std::string text;
    if (!in || !std::getline(in, text)) {
        return std::nullopt;
    }
    return valueOf(text);
}

/// Asks the driver itself, for kernels that do not publish the type in sysfs.
bool driverReportsUart(const fs::path& node) {
#ifdef __linux__
    const UniqueFd fd(::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        // A port held exclusively by another program is real: a missing UART cannot be held.
        return errno == EBUSY;
    }
    serial_struct serial{};
    return ::ioctl(fd.get(), TIOCGSERIAL, &serial) == 0 && serial.type != PORT_UNKNOWN;
#else
    (void)node;
    return false;
#endif
}

}  // namespace

bool hasUart(const DeviceRoots& roots, int index) {
    const fs::path node = roots.dev / ("ttyS" + std::to_string(index));
    std::error_code error;
    if (!fs::exists(node, error)) {
        return false;
    }
    if (const auto type = sysfsUartType(roots, index)) {
        return *type != 0;
    }
    return driverReportsUart(node);
}

std::string uartPortMap(const DeviceRoots& roots) {
    std::string map(kPortMapLength, '\0');
    for (const int index : nodeNumbers(roots.dev, "ttyS")) {
        if (index < kPortMapLength && hasUart(roots, index)) {
            map[static_cast<std::size_t>(index)] = '\1';
        }
    }
    return map;
}

std::vector<SerialDevice> listSerialDevices(const DeviceRoots& roots) {
    std::vector<SerialDevice> devices;
    for (const int index : nodeNumbers(roots.dev, "ttyS")) {
        if (hasUart(roots, index)) {
            devices.push_back({(roots.dev / ("ttyS" + std::to_string(index))).string(), {}});
        }
    }
    for (const std::string_view prefix : {"ttyUSB", "ttyACM"}) {
        for (const int index : nodeNumbers(roots.dev, prefix)) {
            devices.push_back(
                {(roots.dev / (std::string(prefix) + std::to_string(index))).string(), {}});
        }
    }

    std::vector<SerialDevice> byId;
    std::error_code error;
    for (fs::directory_iterator it(roots.dev / "serial" / "by-id", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code resolveError;
        const fs::path node = fs::canonical(it->path(), resolveError);
        if (!resolveError) {  // a link to a node that has gone is no device
            byId.push_back({it->path().string(), node.string()});
        }
    }
    std::sort(byId.begin(), byId.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
    devices.insert(devices.end(), std::make_move_iterator(byId.begin()),
                   std::make_move_iterator(byId.end()));
    return devices;
}

std::string comPortDevice(int comPort) {
    return "/dev/ttyS" + std::to_string(comPort - 1);
}

std::string serialDevicePath(const Settings& settings) {
    return settings.comDevice.empty() ? comPortDevice(settings.comPort) : settings.comDevice;
}

}  // namespace mvs
