// The check of a radio device path given with --set: terminals, and paths not there now (an
// unplugged adapter), pass; files, folders, devices that are no terminal and relative names do
// not.

#include "posix/serial_device_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/temp_dir.h"
#include "posix/pseudo_terminal.h"

namespace mvs {
namespace {

TEST(SerialDeviceCheckTest, OnlyATerminalOrAPathNotThereNowCanBeTheRadiosPort) {
    const test::TempDir dir;
    test::writeFile(dir / "settings.ini", "[COM]\n");
    const PseudoTerminal pty = openPseudoTerminal();
    struct Case {
        std::string device;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {pty.slavePath, std::nullopt},
        {"/dev/serial/by-id/usb-not-plugged-in-if00-port0", std::nullopt},
        {(dir / "settings.ini").string(),
         (dir / "settings.ini").string() + " is not a serial port"},
        {dir.path().string(), dir.path().string() + " is not a serial port"},
        {"/dev/null", "/dev/null is not a serial port"},
        {"ttyUSB0", "ttyUSB0 is not a device path such as /dev/ttyUSB0"},
        {"dev/ttyS0", "dev/ttyS0 is not a device path such as /dev/ttyUSB0"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(serialDeviceRefusal(each.device), each.refusal) << each.device;
    }
}

}  // namespace
}  // namespace mvs
