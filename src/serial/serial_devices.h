#pragma once
// Which serial devices this machine has: the ttyS ports with a UART behind them, USB adapters
// and modems, and their stable /dev/serial/by-id names.

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace mvs {

/// Where the device nodes and the kernel's device tree are found; tests point them at a
/// directory of their own.
struct DeviceRoots {
    std::filesystem::path dev{"/dev"};
    std::filesystem::path sys{"/sys"};
};

struct SerialDevice {
    /// The path to open, for example /dev/ttyUSB0 or /dev/serial/by-id/usb-FTDI_...-port0.
    std::string path;
    /// For a by-id name, the device node it leads to; empty otherwise.
    std::string node;

    friend bool operator==(const SerialDevice&, const SerialDevice&) = default;
};

/// The device of COM port `comPort`: /dev/ttyS<n-1>, as the kernel numbers the PC's COM ports.
std::string comPortDevice(int comPort);

/// The serial device the settings name: COM Device when set, else the device of COM Port.
std::string serialDevicePath(const Settings& settings);

/// True when /dev/ttyS<index> exists and a UART answers for it. The kernel makes a node for
/// every ttyS line it reserves, most of them with no hardware behind them.
bool hasUart(const DeviceRoots& roots, int index);

/// 255 characters: character i (1-based) is code 1 when hasUart(i - 1), else code 0.
std::string uartPortMap(const DeviceRoots& roots);

/// The serial devices present, for an operator to choose from: ttyS ports with a UART, then
/// ttyUSB* and ttyACM* (each in numeric order), then the names in /dev/serial/by-id.
std::vector<SerialDevice> listSerialDevices(const DeviceRoots& roots = {});

}  // namespace mvs
