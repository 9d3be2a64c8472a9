// mvsource --demo as a user runs it: the real simulators and the real gateway, stopped by Ctrl+C.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/line_process.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::lineContains;
using test::LineProcess;

TEST(Demo, CarriesReportsAndAcknowledgementsAndLeavesNothingBehindAfterCtrlC) {
    // Headless whatever the machine running the tests has.
    LineProcess demo(test::mvsourceProgram(), {"--demo"},
                     {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});

    const auto folderLine = demo.waitForLine(lineContains(" [demo] temporary folder "));
    ASSERT_TRUE(folderLine) << demo.allText();
    // The path is whatever follows the last space of the line.
    const std::filesystem::path folder = folderLine->substr(folderLine->rfind(' ') + 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_TRUE(demo.waitForLine(lineContains(" [demo] gateway (pid ")));

    EXPECT_TRUE(demo.waitForLine(lineContains(" <RX> Radio ("), 10s)) << demo.allText();
    EXPECT_TRUE(demo.waitForLine(lineContains(" <RX> Radio - ACK"), 15s)) << demo.allText();
    EXPECT_TRUE(
        demo.waitForLine(lineContains(" [server] message 1 fleet=100 unit=1000 type=ACK1"), 5s))
        << demo.allText();

    // Ctrl+C goes out only after a report and its acknowledgement have passed both ways, so the
    // shutdown is tested on a demo that is carrying traffic.
    demo.signal(SIGINT);
    EXPECT_EQ(demo.waitForExit(15s), 0) << demo.allText();
    EXPECT_FALSE(std::filesystem::exists(folder));
    // Kept in a named string because the regex iterators below point into it; a temporary would be
    // gone before the loop ended.
    const std::string text = demo.allText();
    EXPECT_NE(text.find(" [demo] stopped; removed " + folder.string()), std::string::npos) << text;

    std::vector<pid_t> pids;
    const std::regex pid("\\(pid (\\d+)\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pid);
         it != std::sregex_iterator(); ++it) {
        pids.push_back(static_cast<pid_t>(std::stol((*it)[1])));
    }
    // Stops here on a wrong count, since with no pids found the loop below would pass without
    // checking anything.
    ASSERT_EQ(pids.size(), 3U) << text;
    for (const pid_t child : pids) {
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH is the one
        // accepted answer: another error, or success for a child that ended but was never reaped,
        // means the pid is still taken.
        EXPECT_TRUE(::kill(child, 0) != 0 && errno == ESRCH) << "process " << child << " is left";
    }
}

}  // namespace
}  // namespace mvs
