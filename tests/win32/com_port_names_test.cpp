// The device list of the Options dialog made from the system's rows: the ports there, each shown
// by the name the system gives it and opened by its path.

#include "win32/com_port_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

std::string presentPorts(std::initializer_list<int> numbers) {
    std::string present(255, '\0');
    for (const int number : numbers) {
        present[static_cast<std::size_t>(number - 1)] = '\1';
    }
    return present;
}

TEST(ComPortNamesTest, EachPortThereIsShownByTheSystemsNameAndOpenedByItsPath) {
    const std::vector<ComPortName> rows{
        {"COM5", "USB Serial Port (COM5)"},
        {"com12", "Prolific USB-to-Serial Comm Port (COM12)"},
        {"COM3", "Radio interface"},            // a name that does not say its port
        {"COM7", ""},                           // no name to show
        {"LPT1", "Printer Port (LPT1)"},        // not a COM port
        {"COM200", "Bluetooth link (COM200)"},  // not there now
    };
    const std::vector<ComPortEntry> expected{
        {R"(\\.\COM1)", R"(\\.\COM1)"},
        {R"(\\.\COM3)", "Radio interface (COM3)"},
        {R"(\\.\COM5)", "USB Serial Port (COM5)"},
        {R"(\\.\COM7)", R"(\\.\COM7)"},
        {R"(\\.\COM12)", "Prolific USB-to-Serial Comm Port (COM12)"},
    };
    EXPECT_EQ(comPortEntries(presentPorts({1, 3, 5, 7, 12}), rows), expected);
    EXPECT_TRUE(comPortEntries(presentPorts({}), rows).empty());
    EXPECT_EQ(comPortEntries(presentPorts({1}), {}),
              (std::vector<ComPortEntry>{{R"(\\.\COM1)", R"(\\.\COM1)"}}));
}

}  // namespace
}  // namespace mvs
