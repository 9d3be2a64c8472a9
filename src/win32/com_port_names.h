#pragma once
// The COM ports as the operator knows them: the system's own name of each ("USB Serial Port
// (COM5)", from SetupAPI's friendly name of the Ports class's devices) beside the path that
// opens it. The system's rows come through their own small function, so that the list is made
// and tried from rows a test gives (Wine has no such devices).

#include <string>
#include <vector>

namespace mvs {

/// One device of the Ports class: its port name ("COM5", the device's "PortName") and the name
/// the system shows for it ("USB Serial Port (COM5)").
struct ComPortName {
    std::string port;
    std::string friendlyName;
};

/// A COM port in the device list: what opens it ("\\.\COM5") and what the list shows.
struct ComPortEntry {
    std::string path;
    std::string label;

    friend bool operator==(const ComPortEntry&, const ComPortEntry&) = default;
};

/// The present devices of the Ports class that have a port name, with their friendly names
/// (SetupDiGetClassDevs, SPDRP_FRIENDLYNAME, "PortName" of the device's key); empty when the
/// system has none.
std::vector<ComPortName> systemComPortNames();

/// The list for the COM ports `present` (one byte per port 1 to 255, non-zero when the port is
/// there, as serCOMM::enumeratePorts gives it): each as \\.\COMn, shown by its friendly name
/// (with "(COMn)" added when the name does not say it), or by its path when the system names
/// it not.
std::vector<ComPortEntry> comPortEntries(const std::string& present,
                                         const std::vector<ComPortName>& names);

}  // namespace mvs
