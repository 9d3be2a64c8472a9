#include "qt/qt_socket.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <poll.h>
#include <sys/socket.h>
#endif

#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"

namespace mvs {
namespace {

using test::drainQueuedEvents;
using test::LoopbackServer;
using test::waitUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Records a socket's events the way the engine takes them: data is read at once.
struct EventRecorder {
    std::vector<std::string> events;  // "connect", "data", "close", "error <number>"
    std::string lastErrorText;
    Bytes received;

    SocketEvents sinkFor(QtSocket& socket) {
        SocketEvents sink;
        sink.onConnect = [this] { events.emplace_back("connect"); };
        sink.onDataArrival = [this, &socket] {
            events.emplace_back("data");
            received += socket.readAll();
        };
        sink.onClose = [this] { events.emplace_back("close"); };
        sink.onError = [this](int number, const std::string& description) {
            events.push_back("error " + std::to_string(number));
            lastErrorText = description;
        };
        return sink;
    }

    /// The events other than data arrival, whose count depends on how the bytes were split.
    [[nodiscard]] std::vector<std::string> withoutData() const {
        std::vector<std::string> result;
        std::copy_if(events.begin(), events.end(), std::back_inserter(result),
                     [](const std::string& event) { return event != "data"; });
        return result;
    }

    [[nodiscard]] bool has(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    [[nodiscard]] bool hasEnd() const {
        return std::any_of(events.begin(), events.end(), [](const std::string& event) {
            return event == "close" || event.starts_with("error");
        });
    }
};

Bytes everyByteValue() {
    Bytes bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

QByteArray toQt(const Bytes& bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

class QtSocketTest : public ::testing::Test {
protected:
    QtSocketTest() { socket.setEvents(recorder.sinkFor(socket)); }

    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    /// Connects to the server and waits for the connect event; returns the server's side.
    QTcpSocket* connectToServer() {
        EXPECT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
        QTcpSocket* peer = server.accept();
        EXPECT_NE(peer, nullptr);
        EXPECT_TRUE(waitUntil([this] { return recorder.has("connect"); }));
        return peer;
    }

    LoopbackServer server;
    EventRecorder recorder;
    std::unique_ptr<QTcpSocket> ownQt_ = std::make_unique<QTcpSocket>();
    QTcpSocket* qt_ = ownQt_.get();  // the Qt socket inside `socket`, for driving Qt directly
    QtSocket socket{std::move(ownQt_)};
};

TEST_F(QtSocketTest, ConnectGivesOneConnectEventAfterTheCallAndState7) {
    ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
    EXPECT_THAT(recorder.events, IsEmpty()) << "no event from inside connectTo()";
    EXPECT_GE(socket.state(), kSocketConnectionPending);
    EXPECT_LE(socket.state(), kSocketConnected);

    ASSERT_NE(server.accept(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return recorder.has("connect"); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("connect"));
    EXPECT_EQ(socket.state(), kSocketConnected);
    EXPECT_EQ(qt_->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1)
        << "small packets must not wait for Nagle";
}

TEST_F(QtSocketTest, AHostNameIsLookedUpWithoutBlockingTheCaller) {
    EventRecorder ownRecorder;
    QtSocket named;
    named.setEvents(ownRecorder.sinkFor(named));
    // "localhost" may also name ::1, where nothing listens: the next address is tried.
    ASSERT_EQ(named.connectTo("localhost", server.port()), std::nullopt);
    EXPECT_THAT(ownRecorder.events, IsEmpty());
    EXPECT_GE(named.state(), kSocketConnectionPending);
    EXPECT_LE(named.state(), kSocketConnected);

    ASSERT_TRUE(waitUntil([&] { return ownRecorder.has("connect"); }));
    EXPECT_EQ(named.state(), kSocketConnected);
    EXPECT_THAT(ownRecorder.events, ElementsAre("connect"));
}

TEST_F(QtSocketTest, RefusedAttemptGivesError10061AndState9UntilClosed) {
    const int port = LoopbackServer::refusingPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(socket.connectTo("127.0.0.1", port), std::nullopt);
    EXPECT_THAT(recorder.events, IsEmpty());

    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("error 10061"));
    EXPECT_FALSE(recorder.lastErrorText.empty());
    EXPECT_EQ(socket.state(), kSocketError) << "the engine retries only a failed socket";

    socket.close();
    EXPECT_EQ(socket.state(), kSocketClosed);
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("error 10061"));
}

TEST_F(QtSocketTest, RefusedAttemptStaysInState9UntilTheNextAttempt) {
    ASSERT_EQ(socket.connectTo("127.0.0.1", LoopbackServer::refusingPort()), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    EXPECT_EQ(socket.state(), kSocketError);

    ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
    EXPECT_GE(socket.state(), kSocketConnectionPending);
    EXPECT_LE(socket.state(), kSocketConnected);
    ASSERT_TRUE(waitUntil([this] { return recorder.has("connect"); }));
    EXPECT_EQ(socket.state(), kSocketConnected);
    EXPECT_THAT(recorder.events, ElementsAre("error 10061", "connect"));
}

TEST_F(QtSocketTest, AnEmptyHostNameGivesError11001AndState9) {
    ASSERT_EQ(socket.connectTo("", server.port()), std::nullopt);
    EXPECT_THAT(recorder.events, IsEmpty());
    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("error 11001"));
    EXPECT_EQ(socket.state(), kSocketError);
}

TEST_F(QtSocketTest, OrderlyCloseByThePeerGivesOneCloseEventAndState8) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    peer->disconnectFromHost();

    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("connect", "close"));
    EXPECT_EQ(socket.state(), kSocketPeerClosing);

    socket.close();
    EXPECT_EQ(socket.state(), kSocketClosed);
}

TEST_F(QtSocketTest, DataSentJustBeforeThePeerClosesComesBeforeTheCloseEvent) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    const Bytes lastWords("last\0words\xC0", 11);
    peer->write(toQt(lastWords));
    peer->disconnectFromHost();

    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_EQ(recorder.received, lastWords);
    EXPECT_THAT(recorder.events, ElementsAre("connect", "data", "close"));
}

#if defined(__linux__)
/// The peer goes with a reset: a zero linger time makes its close a reset instead of a FIN.
bool resetByPeer(QTcpSocket& peer) {
    const linger resetOnClose{1, 0};
    if (::setsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                     &resetOnClose, sizeof resetOnClose) != 0) {
        return false;
    }
    peer.abort();
    return true;
}
#endif

#if defined(__linux__)
TEST_F(QtSocketTest, ResetByThePeerGivesOneError10054AndState9) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(resetByPeer(*peer));

    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("connect", "error 10054"));
    EXPECT_EQ(recorder.lastErrorText, "Connection reset by peer");
    EXPECT_EQ(socket.state(), kSocketError);
}
#endif

#if defined(__linux__)
TEST_F(QtSocketTest, ASentPacketIsWithThePeerWithoutTheLoopTurning) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    socket.send("report");
    EXPECT_EQ(socket.pendingSendBytes(), 0U);
    // Read below Qt, so that no event of this thread runs meanwhile.
    const int fd = static_cast<int>(peer->socketDescriptor());
    pollfd arrived{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, static_cast<int>(test::kIoDeadline.count())), 1);
    std::array<char, 16> received{};
    const ssize_t got = ::recv(fd, received.data(), received.size(), 0);
    ASSERT_GT(got, 0);
    EXPECT_EQ(Bytes(received.data(), static_cast<std::size_t>(got)), "report");
}

TEST_F(QtSocketTest, ASendThatMeetsAResetRaisesNoEventInsideTheCallAndTheLoopTellsOfIt) {
    // The packet is handed to the system inside send(); the write that fails there must not
    // call the engine back from inside its own call: the end comes from the loop, and the
    // state moves only with it.
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(resetByPeer(*peer));
    // The reset reaches our end without the loop running (which would tell of it first).
    pollfd reset{static_cast<int>(qt_->socketDescriptor()), POLLIN, 0};
    ASSERT_EQ(::poll(&reset, 1, static_cast<int>(test::kIoDeadline.count())), 1);

    bool inSend = false;
    std::vector<std::string> insideSend;
    SocketEvents events = recorder.sinkFor(socket);
    const auto note = [&](const std::string& event) {
        if (inSend) {
            insideSend.push_back(event);
        }
    };
    events.onError = [&, onError = events.onError](int number, const std::string& text) {
        note("error");
        onError(number, text);
    };
    events.onClose = [&, onClose = events.onClose] {
        note("close");
        onClose();
    };
    socket.setEvents(events);
    inSend = true;
    for (int packet = 0; packet < 3; ++packet) {
        socket.send("report");
    }
    inSend = false;
    EXPECT_THAT(insideSend, IsEmpty());
    EXPECT_EQ(socket.state(), kSocketConnected) << "nothing has told of the end yet";

    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("connect", "error 10054"));
    EXPECT_EQ(socket.state(), kSocketError);
}
#endif

TEST_F(QtSocketTest, OwnCloseGivesNoEvent) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    socket.close();
    EXPECT_EQ(socket.state(), kSocketClosed);

    ASSERT_TRUE(waitUntil([peer] {
        peer->readAll();
        return peer->state() == QAbstractSocket::UnconnectedState;
    })) << "the peer sees the connection end";
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("connect"));
}

TEST_F(QtSocketTest, BytesTravelUnchangedBothWaysInSeveralChunks) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    const std::vector<Bytes> chunks{Bytes("\0\xC0\0", 3), everyByteValue(),
                                    Bytes("\xC0\xC0tail\0", 7)};
    Bytes all;
    for (const Bytes& chunk : chunks) {
        all += chunk;
    }

    for (const Bytes& chunk : chunks) {
        socket.send(chunk);
    }
    EXPECT_EQ(test::readExactly(*peer, static_cast<qsizetype>(all.size())), toQt(all));

    for (const Bytes& chunk : chunks) {
        const std::size_t before = recorder.received.size();
        peer->write(toQt(chunk));
        ASSERT_TRUE(waitUntil([&] { return recorder.received.size() >= before + chunk.size(); }));
    }
    EXPECT_EQ(recorder.received, all);
    EXPECT_EQ(socket.readAll(), Bytes()) << "each data event took every byte there was";
    EXPECT_THAT(recorder.withoutData(), ElementsAre("connect"));
}

TEST_F(QtSocketTest, PendingSendBytesGrowWhileThePeerDoesNotReadAndDrainWhenItDoes) {
    QTcpSocket* peer = connectToServer();
    ASSERT_NE(peer, nullptr);
    peer->setReadBufferSize(4096);  // the peer stops taking bytes once it holds 4 KiB
    EXPECT_EQ(socket.pendingSendBytes(), 0U);

    // More than the system's buffers on both ends can hold.
    Bytes bulk(32U << 20U, '\0');
    for (std::size_t i = 0; i < bulk.size(); ++i) {
        bulk[i] = static_cast<char>(i * 7U);
    }
    socket.send(bulk);
    EXPECT_GT(socket.pendingSendBytes(), 0U);
    ASSERT_TRUE(waitUntil([peer] { return peer->bytesAvailable() >= 4096; }));
    EXPECT_GT(socket.pendingSendBytes(), 0U) << "the peer has not taken everything";
    EXPECT_LE(socket.pendingSendBytes(), bulk.size());

    peer->setReadBufferSize(0);
    const QByteArray received = test::readExactly(*peer, static_cast<qsizetype>(bulk.size()));
    EXPECT_TRUE(received == toQt(bulk)) << "received " << received.size() << " bytes";
    EXPECT_TRUE(waitUntil([this] { return socket.pendingSendBytes() == 0; }));
}

TEST_F(QtSocketTest, SendingWithoutAConnectionDoesNothing) {
    socket.send("never sent");
    EXPECT_EQ(socket.pendingSendBytes(), 0U);
    EXPECT_EQ(socket.state(), kSocketClosed);

    ASSERT_EQ(socket.connectTo("127.0.0.1", LoopbackServer::refusingPort()), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return recorder.hasEnd(); }));
    socket.send("never sent");
    EXPECT_EQ(socket.pendingSendBytes(), 0U);
    EXPECT_EQ(socket.state(), kSocketError);
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, ElementsAre("error 10061"));
}

TEST_F(QtSocketTest, DestroyingTheSocketDropsItsQueuedEvents) {
    EventRecorder ownRecorder;
    {
        auto qtSocket = std::make_unique<QTcpSocket>();
        QTcpSocket* qt = qtSocket.get();
        QtSocket doomed(std::move(qtSocket));
        doomed.setEvents(ownRecorder.sinkFor(doomed));
        ASSERT_EQ(doomed.connectTo("127.0.0.1", LoopbackServer::refusingPort()), std::nullopt);
        ASSERT_FALSE(qt->waitForConnected(5000));  // the refusal is queued as an event
    }
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(ownRecorder.events, IsEmpty());
}

// A port outside 1..65535 cannot start an attempt: the call says why, and no event follows.
class QtSocketBadPortTest : public QtSocketTest, public ::testing::WithParamInterface<int> {};

TEST_P(QtSocketBadPortTest, FailsAtOnceWithoutAnEvent) {
    const auto failure = socket.connectTo("127.0.0.1", GetParam());
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, ::testing::HasSubstr("port"));
    EXPECT_EQ(socket.state(), kSocketClosed);
    ASSERT_TRUE(drainQueuedEvents());
    EXPECT_THAT(recorder.events, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, QtSocketBadPortTest, ::testing::Values(0, -1, 65536, 70000),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return row.param < 0 ? "Minus" + std::to_string(-row.param)
                                                  : "Port" + std::to_string(row.param);
                         });

// Events that Qt raised but that were not delivered yet belong to the connection that was
// current then: a close() or a new connectTo() must drop them.
enum class Leftover { Connect, Data, PeerClose, Refusal };
enum class Then { Close, ConnectElsewhere };

struct LeftoverCase {
    Leftover leftover;
    Then then;
};

std::ostream& operator<<(std::ostream& out, const LeftoverCase& c) {
    static constexpr const char* kLeftovers[] = {"Connect", "Data", "PeerClose", "Refusal"};
    static constexpr const char* kThens[] = {"ThenClose", "ThenConnectElsewhere"};
    return out << kLeftovers[static_cast<int>(c.leftover)] << kThens[static_cast<int>(c.then)];
}

class QtSocketQueuedEventTest : public QtSocketTest {
protected:
    /// Makes Qt raise the leftover's signal at once, without running the event loop, so that
    /// the adapter's event for it is queued but not delivered.
    void queueLeftover(Leftover leftover) {
        if (leftover == Leftover::Refusal) {
            ASSERT_EQ(socket.connectTo("127.0.0.1", LoopbackServer::refusingPort()), std::nullopt);
            ASSERT_FALSE(qt_->waitForConnected(5000));
            return;
        }
        if (leftover == Leftover::Connect) {
            ASSERT_EQ(socket.connectTo("127.0.0.1", server.port()), std::nullopt);
            ASSERT_TRUE(qt_->waitForConnected(5000));
            return;
        }
        QTcpSocket* peer = connectToServer();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(drainQueuedEvents());
        recorder.events.clear();
        if (leftover == Leftover::Data) {
            peer->write("late");
            ASSERT_TRUE(peer->flush());
            ASSERT_TRUE(qt_->waitForReadyRead(5000));
        } else {
            peer->disconnectFromHost();
            ASSERT_TRUE(qt_->waitForDisconnected(5000));
        }
    }
};

class QtSocketLeftoverTest : public QtSocketQueuedEventTest,
                             public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(QtSocketLeftoverTest, IsDropped) {
    ASSERT_NO_FATAL_FAILURE(queueLeftover(GetParam().leftover));
    ASSERT_THAT(recorder.events, IsEmpty());

    if (GetParam().then == Then::Close) {
        socket.close();
        ASSERT_TRUE(drainQueuedEvents());
        EXPECT_THAT(recorder.events, IsEmpty());
        EXPECT_EQ(socket.state(), kSocketClosed);
    } else {
        LoopbackServer elsewhere;
        ASSERT_TRUE(elsewhere.isListening());
        ASSERT_EQ(socket.connectTo("127.0.0.1", elsewhere.port()), std::nullopt);
        ASSERT_NE(elsewhere.accept(), nullptr);
        ASSERT_TRUE(waitUntil([this] { return recorder.has("connect"); }));
        ASSERT_TRUE(drainQueuedEvents());
        EXPECT_THAT(recorder.events, ElementsAre("connect"));
        EXPECT_EQ(socket.state(), kSocketConnected);
    }
}

// A tick that runs while an event waits in the queue reads the state the core knows of; the
// state moves on when the event is delivered.
struct HeldStateCase {
    Leftover leftover;
    int untilDelivered;
    int afterDelivery;
};

std::ostream& operator<<(std::ostream& out, const HeldStateCase& c) {
    static constexpr const char* kEvents[] = {"Connect", "Data", "PeerClose", "Refusal"};
    return out << kEvents[static_cast<int>(c.leftover)];
}

class QtSocketHeldStateTest : public QtSocketQueuedEventTest,
                              public ::testing::WithParamInterface<HeldStateCase> {};

TEST_P(QtSocketHeldStateTest, ChangesWithTheEventThatTellsOfIt) {
    const HeldStateCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(queueLeftover(c.leftover));
    ASSERT_THAT(recorder.events, IsEmpty());
    EXPECT_EQ(socket.state(), c.untilDelivered);

    ASSERT_TRUE(drainQueuedEvents());
    ASSERT_EQ(recorder.events.size(), 1U);
    EXPECT_EQ(socket.state(), c.afterDelivery);
}

INSTANTIATE_TEST_SUITE_P(
    Events, QtSocketHeldStateTest,
    ::testing::Values(HeldStateCase{Leftover::Connect, kSocketConnecting, kSocketConnected},
                      HeldStateCase{Leftover::Data, kSocketConnected, kSocketConnected},
                      HeldStateCase{Leftover::PeerClose, kSocketConnected, kSocketPeerClosing},
                      HeldStateCase{Leftover::Refusal, kSocketConnecting, kSocketError}),
    [](const ::testing::TestParamInfo<HeldStateCase>& row) {
        std::ostringstream name;
        name << row.param;
        return name.str();
    });

INSTANTIATE_TEST_SUITE_P(Events, QtSocketLeftoverTest,
                         ::testing::Values(LeftoverCase{Leftover::Connect, Then::Close},
                                           LeftoverCase{Leftover::Connect, Then::ConnectElsewhere},
                                           LeftoverCase{Leftover::Data, Then::Close},
                                           LeftoverCase{Leftover::Data, Then::ConnectElsewhere},
                                           LeftoverCase{Leftover::PeerClose, Then::Close},
                                           LeftoverCase{Leftover::PeerClose,
                                                        Then::ConnectElsewhere},
                                           LeftoverCase{Leftover::Refusal, Then::Close},
                                           LeftoverCase{Leftover::Refusal, Then::ConnectElsewhere}),
                         [](const ::testing::TestParamInfo<LeftoverCase>& row) {
                             std::ostringstream name;
                             name << row.param;
                             return name.str();
                         });

}  // namespace
}  // namespace mvs
