// The monitoring's connections as a state machine, on sockets, a timer and a clock in memory:
// requests answered in order and one at a time, the time limits, the closes, and who makes
// room for a newcomer.

#include "core/monitor/guarded_http_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_listening_socket.h"
#include "fakes/fake_timer.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::FakeWire;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr ClientLimits kLimits{.maxClients = 4,
                               .maxClientsPerPeer = 2,
                               .maxRequestBytes = 256,
                               .headerTime = 5s,
                               .idleTime = 5s,
                               .answerTime = 10s};

Bytes get(const std::string& path, const std::string& more = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + more + "\r\n";
}

/// The status of each answer in `sent`, in order.
std::vector<int> statusesIn(const Bytes& sent) {
    std::vector<int> statuses;
    for (std::size_t at = sent.find("HTTP/1.1 "); at != Bytes::npos;
         at = sent.find("HTTP/1.1 ", at + 1)) {
        statuses.push_back(std::stoi(sent.substr(at + 9, 3)));
    }
    return statuses;
}

class GuardedHttpServerTest : public ::testing::Test {
protected:
    GuardedHttpServerTest() {
        std::string error;
        EXPECT_EQ(server.listen("127.0.0.1", 0, error), 40000);
    }

    /// Time passes, and the timer ticks as it would meanwhile.
    void pass(std::chrono::milliseconds time) {
        const std::chrono::milliseconds step{GuardedHttpServer::kTickMilliseconds};
        for (std::chrono::milliseconds left = time; left > 0ms; left -= step) {
            clock.advance(std::min(step, left));
            if (timer.isEnabled()) {
                server.tick();
            }
        }
    }

    test::FakeClock clock;
    test::FakeTimer timer;
    test::FakeListeningSocket listener;
    std::vector<std::string> asked;
    GuardedHttpServer server{listener, timer, clock, kLimits,
                             [this](const HttpRequest& request, std::string_view local) {
                                 asked.push_back(request.path + " at " + std::string(local));
                                 const int status = request.path == "/missing" ? 404 : 200;
                                 return HttpReply{status, "text/plain", request.path, {}};
                             }};
};

TEST_F(GuardedHttpServerTest, PipelinedRequestsAreAnsweredInOrderOneAnswerAtATime) {
    const auto client = listener.connect();
    client->holdSends = true;
    client->say(get("/a") + get("/missing") + get("/b"));
    // The second is not even read while the client has not taken the first answer.
    EXPECT_THAT(asked, ElementsAre("/a at 127.0.0.1"));
    client->taken();
    client->taken();
    EXPECT_THAT(asked, ElementsAre("/a at 127.0.0.1", "/missing at 127.0.0.1", "/b at 127.0.0.1"));
    EXPECT_THAT(statusesIn(client->sent), ElementsAre(200, 404, 200));
    client->taken();
    EXPECT_FALSE(client->closed());  // HTTP/1.1 keeps the connection for the next request
    EXPECT_EQ(server.clients(), 1);
}

TEST_F(GuardedHttpServerTest, AClientThatAsksToCloseIsClosedOnceItHasTheAnswer) {
    struct Case {
        Bytes request;
        int status;
        bool unread = false;  ///< bytes of the request are left: read and dropped first
    };
    const std::vector<Case> table{
        {get("/a", "Connection: close\r\n"), 200},
        {"GET /a HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", 200},
        {"POST /a HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\n", 200},
        {"GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Broken\r\n\r\n", 400},
        {"GET /" + Bytes(300, 'x'), 431, true},
    };
    for (const Case& item : table) {
        const auto client = listener.connect();
        client->holdSends = true;
        client->say(item.request);
        EXPECT_THAT(statusesIn(client->sent), ElementsAre(item.status)) << item.request;
        EXPECT_THAT(client->sent, HasSubstr("Connection: close\r\n")) << item.request;
        EXPECT_FALSE(client->closed()) << "closed before the answer was taken: " << item.request;
        client->taken();
        if (item.unread) {
            EXPECT_FALSE(client->closed()) << item.request;
            pass(300ms);
        }
        EXPECT_TRUE(client->closed()) << item.request;
    }
    EXPECT_EQ(server.clients(), 0);
}

TEST_F(GuardedHttpServerTest, BytesAfterTheLastAnswerAreDroppedUntilTheClientIsQuiet) {
    const auto client = listener.connect();
    client->say(get("/a", "Connection: close\r\n") + get("/b"));
    EXPECT_THAT(statusesIn(client->sent), ElementsAre(200));
    EXPECT_FALSE(client->closed());
    pass(200ms);
    client->say("more");
    pass(200ms);
    EXPECT_FALSE(client->closed());
    EXPECT_TRUE(client->incoming.empty());  // read and dropped, so the close is no reset
    pass(200ms);
    EXPECT_TRUE(client->closed());
    EXPECT_THAT(asked, ElementsAre("/a at 127.0.0.1"));
}

TEST_F(GuardedHttpServerTest, EachTimeLimitEndsAConnectionThatOverstaysIt) {
    // A request begun and never finished; an answered client that asks nothing more; a client
    // that never takes its answer.
    const auto partial = listener.connect();
    partial->say("GET /a HTTP/1.1\r\n");
    const auto idle = listener.connect("127.0.0.2");
    idle->say(get("/a"));
    const auto stalled = listener.connect("127.0.0.3");
    stalled->holdSends = true;
    stalled->say(get("/a"));
    pass(4900ms);
    EXPECT_FALSE(partial->closed());
    EXPECT_FALSE(idle->closed());
    pass(200ms);
    EXPECT_TRUE(partial->closed());
    EXPECT_TRUE(idle->closed());
    EXPECT_FALSE(stalled->closed());
    pass(5000ms);
    EXPECT_TRUE(stalled->closed());
    EXPECT_EQ(server.clients(), 0);
}

TEST_F(GuardedHttpServerTest, ARequestBegunAnewCountsItsOwnTime) {
    const auto client = listener.connect();
    client->say(get("/a"));
    pass(4000ms);
    client->say("GET /b HTTP/1.1\r\n");
    pass(4000ms);  // 8 s since the answer, 4 s since the request began
    EXPECT_FALSE(client->closed());
    client->say("Host: 127.0.0.1\r\n\r\n");
    EXPECT_THAT(statusesIn(client->sent), ElementsAre(200, 200));
}

TEST_F(GuardedHttpServerTest, ANewcomerBeyondItsAddressesShareTakesTheSlotOfTheIdleOne) {
    const auto silent = listener.connect();
    const auto idle = listener.connect();
    pass(1000ms);
    idle->say(get("/a"));  // answered: now idle, which goes before a silent one
    const auto newcomer = listener.connect();
    EXPECT_TRUE(idle->closed());
    EXPECT_FALSE(silent->closed());
    newcomer->say(get("/b"));
    EXPECT_THAT(statusesIn(newcomer->sent), ElementsAre(200));
    // Another address is not touched while there is room.
    const auto other = listener.connect("127.0.0.2");
    EXPECT_FALSE(silent->closed());
    EXPECT_EQ(server.clients(), 3);
}

TEST_F(GuardedHttpServerTest, WhenEverySlotIsTakenTheBusiestAddressGivesOneUp) {
    const auto a1 = listener.connect("10.0.0.1");
    const auto a2 = listener.connect("10.0.0.1");
    const auto b1 = listener.connect("10.0.0.2");
    const auto c1 = listener.connect("10.0.0.3");
    listener.connect("10.0.0.4");
    EXPECT_TRUE(a1->closed());
    EXPECT_FALSE(a2->closed());
    EXPECT_FALSE(b1->closed());
    EXPECT_FALSE(c1->closed());
    EXPECT_EQ(server.clients(), 4);
}

TEST_F(GuardedHttpServerTest, AClientThatHasGoneFreesItsSlotBeforeAnyoneIsPutOut) {
    const auto first = listener.connect();
    const auto second = listener.connect();
    first->gone = true;  // its close not yet told
    const auto newcomer = listener.connect();
    EXPECT_FALSE(second->closed());
    EXPECT_EQ(second->closes, 0);
    EXPECT_EQ(server.clients(), 2);
}

TEST_F(GuardedHttpServerTest, AnEndedConnectionIsLetGoOfAndTheTimerStopsWhenNoneIsLeft) {
    const auto client = listener.connect();
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), GuardedHttpServer::kTickMilliseconds);
    client->hangUp();
    EXPECT_EQ(server.clients(), 0);
    EXPECT_FALSE(client->destroyed);  // it told of its end from its own call
    server.tick();
    EXPECT_TRUE(client->destroyed);
    EXPECT_FALSE(timer.isEnabled());
}

TEST_F(GuardedHttpServerTest, TheAnswerIsToldTheAddressTheClientReached) {
    auto wire = listener.connect("192.0.2.9");
    wire->local = "192.0.2.1";
    wire->say(get("/a"));
    EXPECT_THAT(asked, ElementsAre("/a at 192.0.2.1"));
}

TEST_F(GuardedHttpServerTest, AListenThatFailsSaysWhy) {
    listener.failWith = "The bound address is already in use";
    std::string error;
    EXPECT_EQ(server.listen("127.0.0.1", 9935, error), std::nullopt);
    EXPECT_EQ(error, "The bound address is already in use");
}

}  // namespace
}  // namespace mvs
