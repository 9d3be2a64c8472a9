// The real service under a notify socket of the test's own, as systemd gives one to a
// Type=notify unit with a watchdog: the service says when it is ready, what its status bar
// shows, and keeps the watchdog fed from its event loop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QProcessEnvironment>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/gateway_with_simulators.h"
#include "posix/unique_fd.h"
#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineIs;

class SystemdNotifyTest : public GatewayWithSimulators {
protected:
    void SetUp() override {
        notify.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ASSERT_TRUE(notify.valid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir / "notify").string();
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own type
        ASSERT_EQ(
            ::bind(notify.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        notifyPath = QString::fromStdString(path);
    }

    /// Waits until a notice that `match` accepts has come; every notice is kept in `notices`.
    bool waitForNotice(const std::function<bool(const std::string&)>& match,
                       std::chrono::milliseconds limit = 10s) {
        std::size_t looked = 0;
        return test::waitUntil(
            [&] {
                std::array<char, 4096> buffer{};
                for (;;) {
                    const ssize_t got = ::recv(notify.get(), buffer.data(), buffer.size(), 0);
                    if (got <= 0) {
                        break;
                    }
                    notices.emplace_back(buffer.data(), static_cast<std::size_t>(got));
                }
                for (; looked < notices.size(); ++looked) {
                    if (match(notices[looked])) {
                        return true;
                    }
                }
                return false;
            },
            limit);
    }

    [[nodiscard]] long count(const std::string& notice) const {
        return std::count(notices.begin(), notices.end(), notice);
    }

    UniqueFd notify;
    QString notifyPath;
    std::vector<std::string> notices;
};

TEST_F(SystemdNotifyTest, TheServiceSaysItIsReadyShowsItsStatusAndFeedsTheWatchdog) {
    startRadio({"--periodic", "1"});
    startServer({});
    launchGateway({{"NOTIFY_SOCKET", notifyPath.toStdString()},
                   {"WATCHDOG_USEC", "400000"},  // keep-alives every 0.2 s
                   {"WATCHDOG_PID", std::nullopt}});

    ASSERT_TRUE(waitForNotice([](const std::string& n) { return n == "READY=1"; }))
        << ::testing::PrintToString(notices);
    // Ready comes once the engine has started: its first status is there already.
    const auto ready = std::find(notices.begin(), notices.end(), "READY=1");
    EXPECT_TRUE(std::any_of(notices.begin(), ready,
                            [](const std::string& n) { return n.starts_with("STATUS="); }));

    ASSERT_TRUE(server->waitForLine(lineIs("sent 1 OK")));
    const std::string connected =
        "STATUS=Connected to Zantor \u00B7 COM " + device + " (9600,n,8,2) \u00B7 RF Idle";
    EXPECT_TRUE(waitForNotice([&](const std::string& n) { return n == connected; }))
        << ::testing::PrintToString(notices);

    EXPECT_TRUE(waitForNotice([&](const std::string&) { return count("WATCHDOG=1") >= 3; }))
        << ::testing::PrintToString(notices);
    EXPECT_EQ(count("READY=1"), 1);
}

TEST_F(SystemdNotifyTest, AWatchdogMeantForAnotherProcessIsLeftAlone) {
    startServer({});
    device = "/dev/null";
    launchGateway({{"NOTIFY_SOCKET", notifyPath.toStdString()},
                   {"WATCHDOG_USEC", "400000"},
                   {"WATCHDOG_PID", "1"}});
    ASSERT_TRUE(waitForNotice([](const std::string& n) { return n == "READY=1"; }));
    ASSERT_TRUE(server->waitForLine(lineIs("sent 1 OK")));
    // Five of its periods, and not one keep-alive.
    EXPECT_FALSE(waitForNotice([](const std::string& n) { return n == "WATCHDOG=1"; }, 1s));
}

}  // namespace
}  // namespace mvs
