// The monitoring's listening socket over Winsock on a real loopback: a client's connection
// taken on the loop and wrapped as the core's socket, a port in use told as on Linux.

#include "win32/win32_listening_socket.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <optional>
#include <string>

#include "win32/loop_rig.h"

namespace mvs {
namespace {

using test::LoopRig;

/// A plain blocking client on 127.0.0.1, as another program would be.
class Client {
public:
    // The connect blocks, yet it succeeds before the loop has run: the system completes the
    // handshake for a listening socket on its own, and the connection waits in the backlog until
    // the listener takes it.
    explicit Client(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        address.sin_port = ::htons(static_cast<u_short>(port));
        connected_ =
            ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { close(); }

    [[nodiscard]] bool connected() const { return connected_; }
    void send(const std::string& bytes) const {
        ::send(socket_, bytes.data(), static_cast<int>(bytes.size()), 0);
    }
    // TCP keeps no message borders, so pieces are gathered until at least `count` bytes are in.
    // The result is shorter if the other side closes or the call fails, and it may be longer when
    // more had already come.
    [[nodiscard]] std::string receive(std::size_t count) const {
        std::string got;
        std::string buffer(4096, '\0');
        while (got.size() < count) {
            const int n = ::recv(socket_, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n <= 0) {
                break;
            }
            got.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return got;
    }
    // Forgetting the handle lets the destructor run after an explicit close() without closing the
    // same number twice, which Windows may by then have given to another socket.
    void close() {
        if (socket_ != INVALID_SOCKET) {
            ::closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool connected_ = false;
};

class Win32ListeningSocketTest : public ::testing::Test {
protected:
    Win32ListeningSocketTest() {
        // Quitting the loop here is what brings a test back from runFor() with `taken` filled.
        listener.setAcceptHandler([this](std::unique_ptr<AcceptedSocket> socket) {
            taken = std::move(socket);
            rig.loop.quit();
        });
        std::string error;
        // Port 0 asks the system for a free port, and listen() returns the one it got. A failure
        // becomes 0, so the check below fails and prints the reason.
        port = listener.listen("127.0.0.1", 0, error).value_or(0);
        EXPECT_GT(port, 0) << error;
    }

    // The rig stands first because the listener is built on its loop; members go in reverse order,
    // so the loop outlives both sockets.
    LoopRig rig;
    Win32ListeningSocket listener{rig.loop};
    std::unique_ptr<AcceptedSocket> taken;
    int port = 0;
};

TEST_F(Win32ListeningSocketTest, AConnectionIsTakenAndCarriesBytesBothWays) {
    Client client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(rig.runFor());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->state(), kSocketConnected);
    EXPECT_EQ(taken->peerAddress(), "127.0.0.1");
    EXPECT_EQ(taken->localAddress(), "127.0.0.1");

    std::string arrived;
    int sent = 0;
    SocketEvents events;
    // The five bytes of "hello" may come in more than one event, so the loop is only quit once all
    // are in.
    events.onDataArrival = [&] {
        arrived += taken->readAll();
        if (arrived.size() >= 5) {
            rig.loop.quit();
        }
    };
    events.onSent = [&] {
        ++sent;
        rig.loop.quit();
    };
    taken->setEvents(events);
    client.send("hello");
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(arrived, "hello");

    taken->send("answer");
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(taken->pendingSendBytes(), 0U);
    // This receive blocks the loop's own thread, so it comes after the sent event, when no bytes
    // are pending on our side.
    EXPECT_EQ(client.receive(6), "answer");
}

TEST_F(Win32ListeningSocketTest, AClientThatHasClosedIsSeenGoneWhenAsked) {
    Client client(port);
    ASSERT_TRUE(rig.runFor());
    ASSERT_NE(taken, nullptr);
    client.close();
    // The close may take a moment to cross the loopback: asked again until it shows.
    Win32Timer poll(rig.loop, [&] {
        taken->receiveNow();
        if (taken->state() != kSocketConnected) {
            rig.loop.quit();
        }
    });
    poll.setInterval(20);
    poll.setEnabled(true);
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(taken->state(), kSocketPeerClosing);
}

TEST_F(Win32ListeningSocketTest, APortInUseOrANameIsRefusedWithItsReason) {
    Win32ListeningSocket second(rig.loop);
    std::string error;
    EXPECT_EQ(second.listen("127.0.0.1", port, error), std::nullopt);
    EXPECT_EQ(error, "The bound address is already in use");
    // Port 0 would be free, so the address alone causes this refusal: a name is not looked up. The
    // second reason replaces the first in `error`.
    EXPECT_EQ(second.listen("localhost", 0, error), std::nullopt);
    EXPECT_EQ(error, "not an IP address: localhost");
}

}  // namespace
}  // namespace mvs
