// The device names --set COM/Device takes on Windows: a COM port by its name or by its path in
// the device space; anything else is refused before it is stored.

#include "win32/program_command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace mvs {
namespace {

TEST(WindowsSerialDeviceTest, OnlyAComPortsNameOrADevicePathCanBeTheRadiosPort) {
    for (const std::string good : {R"(\\.\COM12)", R"(\\.\COM3)", "COM3", "com255"}) {
        EXPECT_EQ(windowsSerialDeviceRefusal(good), std::nullopt) << good;
    }
    for (const std::string bad :
         {R"(C:\radio\notes.txt)", "COM", "COMx", "COM1234", "/dev/ttyUSB0", R"(\\.\)", "LPT1"}) {
        EXPECT_EQ(windowsSerialDeviceRefusal(bad),
                  bad + R"( is not a serial port name such as \\.\COM12 or COM3)")
            << bad;
    }
}

}  // namespace
}  // namespace mvs
