// The one start on the Windows platform, with the headless front end: the engine on the real
// message loop connects to a server on loopback, a stop from the loop closes that link and ends
// the run with 0, and a start without its password is refused with 78 before the loop runs.

#include "win32/win32_start_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <winsock2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/headless_front_end.h"
#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/startup/gateway_startup.h"
#include "fakes/temp_dir.h"
#include "win32/win32_timer.h"

namespace mvs {
namespace {

using ::testing::HasSubstr;

class RecordingLines final : public LogLineSink {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    [[nodiscard]] bool has(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> lines;
};

/// A non-blocking listening socket on 127.0.0.1, closed when it goes.
class LoopbackListener {
public:
    LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        u_long nonBlocking = 1;
        int length = sizeof(address);
        ok_ = socket_ != INVALID_SOCKET &&
              ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(socket_, 1) == 0 &&
              ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
              ::ioctlsocket(socket_, FIONBIO, &nonBlocking) == 0;
        port_ = ::ntohs(address.sin_port);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener() {
        for (const SOCKET socket : {accepted_, socket_}) {
            if (socket != INVALID_SOCKET) {
                ::closesocket(socket);
            }
        }
    }

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] int port() const { return port_; }
    /// Takes a waiting connection, if one waits.
    bool accept() {
        accepted_ = ::accept(socket_, nullptr, nullptr);
        return accepted_ != INVALID_SOCKET;
    }
    /// Whether the accepted connection was closed by the gateway: the log-in it sent is read
    /// first, then the end of the stream.
    bool peerClosed() const {
        u_long blocking = 0;
        ::ioctlsocket(accepted_, FIONBIO, &blocking);
        const DWORD timeoutMs = 5000;
        ::setsockopt(accepted_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                     sizeof(timeoutMs));
        char buffer[512];
        int got = 0;
        while ((got = ::recv(accepted_, buffer, sizeof(buffer), 0)) > 0) {
        }
        return got == 0;
    }

private:
    SOCKET socket_;
    SOCKET accepted_ = INVALID_SOCKET;
    int port_ = 0;
    bool ok_ = false;
};

class Win32StartPlatformTest : public ::testing::Test {
protected:
    Win32StartPlatformTest() {
        // A COM port that Wine does not map: its failure is logged and the retries begin.
        writeProfileString(platform.parts().files, ini, "COM", "Port", "9");
        writeProfileString(platform.parts().files, ini, "Server", "IP Address", "127.0.0.1");
    }

    void storeServer(int port, bool withPassword) {
        writeProfileString(platform.parts().files, ini, "Server", "TCP Port", std::to_string(port));
        if (withPassword) {
            writeProfileString(platform.parts().files, ini, "Server", "Password",
                               passwordSettingValue("secret", PasswordKey::factoryDefault()));
        }
    }

    HeadlessFrontEnd frontEnd() {
        return HeadlessFrontEnd(
            HeadlessHooks{{&lines},
                          [this](const std::string& message) { refusals.push_back(message); },
                          [this] { ++readyReports; },
                          {}},
            ini);
    }

    test::TempDir dir;
    std::filesystem::path ini = dir / "mvSource.ini";
    Win32StartPlatform platform;
    RecordingLines lines;
    std::vector<std::string> refusals;
    int readyReports = 0;
};

TEST_F(Win32StartPlatformTest, TheEngineConnectsOnTheLoopAndAStopClosesTheLinkWithSuccess) {
    LoopbackListener server;
    ASSERT_TRUE(server.ok());
    storeServer(server.port(), true);
    HeadlessFrontEnd front = frontEnd();
    GatewayStartup startup({ini, PasswordKey::factoryDefault(), std::nullopt, std::nullopt},
                           platform.parts(), front);

    // The server's side runs on the same loop: once the gateway has connected, it stops it;
    // a gateway that never connects is stopped by the deadline and fails the test.
    bool accepted = false;
    Win32Timer poll(platform.loop(), [&] {
        if (server.accept()) {
            accepted = true;
            startup.stop();
        }
    });
    poll.setInterval(20);
    poll.setEnabled(true);
    Win32Timer deadline(platform.loop(), [&] { startup.stop(); });
    deadline.setInterval(20000);
    deadline.setEnabled(true);

    EXPECT_EQ(startup.run(), kExitSuccess);
    poll.setEnabled(false);
    deadline.setEnabled(false);
    ASSERT_TRUE(accepted) << "the gateway never connected";
    EXPECT_TRUE(server.peerClosed());
    EXPECT_EQ(readyReports, 1);
    EXPECT_TRUE(refusals.empty());
    EXPECT_TRUE(lines.has("<START> Waiting for data..."));
}

TEST_F(Win32StartPlatformTest, AStartWithoutItsPasswordIsRefusedBeforeTheLoopRuns) {
    storeServer(3607, false);
    HeadlessFrontEnd front = frontEnd();
    GatewayStartup startup({ini, PasswordKey::factoryDefault(), std::nullopt, std::nullopt},
                           platform.parts(), front);
    // Were the loop entered, this would end it; the refused start must not get there.
    bool looped = false;
    platform.loop().post([&] { looped = true; });

    EXPECT_EQ(startup.run(), kExitConfiguration);
    ASSERT_EQ(refusals.size(), 1U);
    EXPECT_THAT(refusals.front(), HasSubstr("--set-password"));
    EXPECT_EQ(readyReports, 0);
    EXPECT_FALSE(looped);
}

}  // namespace
}  // namespace mvs
