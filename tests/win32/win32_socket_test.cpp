/*
 * Drives a Win32Socket over loopback against a server with blocking calls, both on one thread. The
 * socket's events are written into one record and each of them quits the loop, so a test starts
 * something, runs the loop until an event and then checks the record and the state. Because the
 * server's calls would block the loop too, they are made only once the client's side has done its
 * part: accept after the connect event, receive after the send.
 */
#include "win32/win32_socket.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <optional>
#include <string>

#include "win32/loop_rig.h"

namespace mvs {
namespace {

using test::LoopRig;

/// A listening socket on 127.0.0.1 at a port of the system's choosing, with blocking accept.
class LoopbackServer {
public:
    // The socket listens from here on, so a client's connect completes even before accept() is
    // called.
    LoopbackServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        // The address was bound with port 0, so the real port is read back. It comes in network
        // byte order: port 3607 is stored as the bytes 0E 17, which would read as 5902 here
        // without ntohs.
        int length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ::ntohs(address.sin_port);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() {
        closePeer();
        ::closesocket(listener_);
    }

    [[nodiscard]] int port() const { return port_; }
    // Blocks until a connection waits, so it belongs after the connect event.
    void accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
    void send(const std::string& bytes) const {
        ::send(peer_, bytes.data(), static_cast<int>(bytes.size()), 0);
    }
    /// What the client sent, read until `count` bytes have come.
    std::string receive(std::size_t count) const {
        std::string got;
        std::string buffer(4096, '\0');
        while (got.size() < count) {
            const int n = ::recv(peer_, buffer.data(), static_cast<int>(buffer.size()), 0);
            if (n <= 0) {
                break;
            }
            got.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return got;
    }
    // May be called again, or with no peer at all: the destructor calls it after tests that have
    // already closed the peer.
    void closePeer() {
        if (peer_ != INVALID_SOCKET) {
            ::closesocket(peer_);
            peer_ = INVALID_SOCKET;
        }
    }
    /// Closes with a reset instead of an orderly close.
    void resetPeer() {
        // Linger switched on with a time of zero makes closesocket drop the connection with a
        // reset. It has to be set before the close, which otherwise ends the stream in order.
        const linger abortive{1, 0};
        ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
                     sizeof abortive);
        closePeer();
    }

private:
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET peer_ = INVALID_SOCKET;
    int port_ = 0;
};

// `error` stays empty until an error event comes, so "no error" differs from an error numbered 0.
struct Recorded {
    int connects = 0;
    int closes = 0;
    std::optional<int> error;
    std::string data;
};

class Win32SocketTest : public ::testing::Test {
protected:
    Win32SocketTest() {
        // Each handler given here ends in a quit, the data and connect handlers through virtual
        // methods. The last handler is left empty, so sent data is not recorded and does not stop
        // the loop.
        socket.setEvents(SocketEvents{[this] { onConnect(); },
                                      [this] {
                                          // The bytes are taken before onData() runs, so the
                                          // record already holds them when the loop is quit.
                                          events.data += socket.readAll();
                                          onData();
                                      },
                                      [this] {
                                          ++events.closes;
                                          rig.loop.quit();
                                      },
                                      [this](int number, const std::string& /*text*/) {
                                          events.error = number;
                                          rig.loop.quit();
                                      },
                                      {}});
    }
    virtual void onConnect() {
        ++events.connects;
        rig.loop.quit();
    }
    virtual void onData() { rig.loop.quit(); }

    LoopRig rig;
    LoopbackServer server;
    Win32Socket socket{rig.loop};
    Recorded events;
};

TEST_F(Win32SocketTest, ConnectsSendsReceivesAndReportsTheOrderlyClose) {
    EXPECT_EQ(socket.state(), kSocketClosed);
    // An empty result only means that the attempt has begun; its outcome comes later as an event,
    // hence the connecting state before the loop runs.
    ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
    EXPECT_EQ(socket.state(), kSocketConnecting);
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(events.connects, 1);
    EXPECT_EQ(socket.state(), kSocketConnected);

    server.accept();
    socket.send("K3035:secret");
    // The loop does not run between the send and this blocking read, so send() must hand the 12
    // bytes to Winsock within the call.
    EXPECT_EQ(server.receive(12), "K3035:secret");

    server.send("OK");
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(events.data, "OK");

    server.send("bye");
    server.closePeer();
    // Data and close are separate events and each quits the loop. One run may therefore end with
    // "bye" alone, and the loop is run again until the close, or an error, has been recorded.
    while (events.closes == 0 && !events.error) {
        ASSERT_TRUE(rig.runFor());
    }
    EXPECT_EQ(events.closes, 1);
    EXPECT_EQ(events.error, std::nullopt);
    EXPECT_EQ(events.data, "OKbye") << "bytes before the close are still read";
    EXPECT_EQ(socket.state(), kSocketPeerClosing);
}

TEST_F(Win32SocketTest, ARefusedAttemptIsErrorNumber10061AndState9) {
    int closedPort = 0;
    {
        // The system picks a free port for this listener, which then goes out of scope, leaving a
        // port number where nobody listens.
        const LoopbackServer gone;
        closedPort = gone.port();
    }
    // Even a refused attempt starts without an error; the refusal arrives through the loop.
    ASSERT_EQ(socket.connectTo("127.0.0.1", closedPort), std::nullopt);
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(events.error, WSAECONNREFUSED);
    EXPECT_EQ(socket.state(), kSocketError);
    // The error state stays until close() brings the socket back to closed.
    socket.close();
    EXPECT_EQ(socket.state(), kSocketClosed);
}

TEST_F(Win32SocketTest, AResetByThePeerEndsTheConnectionWithOneEvent) {
    ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
    ASSERT_TRUE(rig.runFor());
    server.accept();
    server.resetPeer();
    ASSERT_TRUE(rig.runFor());
    // Windows reports the reset as error 10054 (state 9). Wine 8 reports it as an orderly close
    // (state 8), which the gateway treats the same way: it calls again after 30 s.
    if (events.error) {
        EXPECT_EQ(*events.error, WSAECONNRESET);
        EXPECT_EQ(events.closes, 0) << "one event for one end";
        EXPECT_EQ(socket.state(), kSocketError);
    } else {
        EXPECT_EQ(events.closes, 1);
        EXPECT_EQ(socket.state(), kSocketPeerClosing);
    }
}

TEST_F(Win32SocketTest, OurOwnCloseRaisesNoEventAndDropsTheWaitingOnes) {
    ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
    socket.close();  // the connect event may already be on its way
    // No socket event is expected, so this timer is what quits the loop. The wait gives a late
    // connect event time to show itself.
    Win32Timer end(rig.loop, [this] { rig.loop.quit(); });
    end.setInterval(300);
    end.setEnabled(true);
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(events.connects, 0);
    EXPECT_EQ(events.error, std::nullopt);
    EXPECT_EQ(socket.state(), kSocketClosed);
}

TEST_F(Win32SocketTest, APortOutsideTheRangeFailsAtOnce) {
    // 0 and 65536 lie just outside the valid range of 1 to 65535. The text is returned at once, no
    // event is needed and the state stays closed.
    EXPECT_EQ(socket.connectTo("127.0.0.1", 0), "Invalid port number 0");
    EXPECT_EQ(socket.connectTo("127.0.0.1", 65536), "Invalid port number 65536");
    EXPECT_EQ(socket.state(), kSocketClosed);
}

TEST_F(Win32SocketTest, SendIsIgnoredUnlessConnected) {
    // Bytes sent while closed are dropped and not queued, so they cannot go out on a later
    // connection.
    socket.send("lost");
    EXPECT_EQ(socket.pendingSendBytes(), 0U);
}

}  // namespace
}  // namespace mvs
