// The monitoring's HTTP server in this process, in front of an engine of fakes: what it answers,
// what it refuses, and how much a client may take.

#include "monitor_http/monitor_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <memory>
#include <string>
#include <vector>

#include "monitor/http_get.h"
#include "monitor/served_monitor.h"
#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using test::exchange;
using test::headerValue;
using test::httpGet;
using test::waitUntil;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class MonitorServerTest : public test::ServedMonitor {
protected:
    MonitorServerTest()
        : ServedMonitor({.maxClients = 2,
                         .maxClientsPerPeer = 2,
                         .maxRequestBytes = 1024,
                         .headerTime = std::chrono::milliseconds(3000),
                         .idleTime = std::chrono::milliseconds(3000)}) {}
};

TEST_F(MonitorServerTest, ServesEachPathWithItsType) {
    struct Expected {
        std::string path;
        int status;
        std::string type;
        std::string inBody;
    };
    const std::vector<Expected> table{
        {"/", 200, "text/html; charset=utf-8", "<ol id=\"log\""},
        {"/metrics", 200, "text/plain; version=0.0.4; charset=utf-8", "mvsource_build_info"},
        {"/status.json", 200, "application/json", "\"panels\":"},
        {"/healthz", 503, "text/plain; charset=utf-8", "not logged in to Zantor"},
        {"/nothing", 404, "text/plain; charset=utf-8", "Not found"},
    };
    for (const Expected& expected : table) {
        const auto answer = httpGet(port, expected.path);
        ASSERT_TRUE(answer.has_value()) << expected.path;
        EXPECT_EQ(answer->status, expected.status) << expected.path;
        EXPECT_EQ(headerValue(*answer, "Content-Type"), expected.type) << expected.path;
        EXPECT_THAT(answer->body, HasSubstr(expected.inBody)) << expected.path;
    }
    rig.logIn(0);
    const auto healthy = httpGet(port, "/healthz");
    ASSERT_TRUE(healthy.has_value());
    EXPECT_EQ(healthy->status, 200);
    EXPECT_EQ(healthy->body, "logged in, COM port open\n");
}

TEST_F(MonitorServerTest, ThePageForbidsOutsideScripts) {
    const auto answer = httpGet(port, "/");
    ASSERT_TRUE(answer.has_value());
    EXPECT_THAT(headerValue(*answer, "Content-Security-Policy"), HasSubstr("default-src 'none'"));
    EXPECT_EQ(headerValue(*answer, "X-Content-Type-Options"), "nosniff");
}

TEST_F(MonitorServerTest, AHostThatIsNeitherLocalhostNorTheAddressReachedIsRefused) {
    for (const std::string host : {"127.0.0.1:1", "localhost"}) {
        const auto answer = httpGet(port, "/metrics", host);
        ASSERT_TRUE(answer.has_value()) << host;
        EXPECT_EQ(answer->status, 200) << host;
    }
    for (const std::string host :
         {"attacker.example", "localhost.attacker.example:80", "192.0.2.7", "[::1]:9935"}) {
        const auto answer = httpGet(port, "/status.json", host);
        ASSERT_TRUE(answer.has_value()) << host;
        EXPECT_EQ(answer->status, 403) << host;
        EXPECT_THAT(answer->body, Not(HasSubstr("panels")));
    }
    const auto noHost = exchange(port, "GET /metrics HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(noHost.has_value());
    EXPECT_EQ(noHost->status, 403);
}

TEST_F(MonitorServerTest, OnlyGetAndHeadAreAnswered) {
    for (const std::string method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        const auto answer = exchange(
            port,
            QByteArray::fromStdString(method + " /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                               "Content-Length: 2\r\nConnection: close\r\n\r\nab"));
        ASSERT_TRUE(answer.has_value()) << method;
        EXPECT_EQ(answer->status, 405) << method;
        EXPECT_EQ(headerValue(*answer, "Allow"), "GET, HEAD") << method;
    }
    const auto head = exchange(port,
                               "HEAD /metrics HTTP/1.1\r\nHost: localhost\r\n"
                               "Connection: close\r\n\r\n",
                               true);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->closed);
    EXPECT_THAT(head->body, IsEmpty());
    const auto get = httpGet(port, "/metrics");
    ASSERT_TRUE(get.has_value());
    EXPECT_EQ(headerValue(*head, "Content-Length"), std::to_string(get->body.size()));
}

TEST_F(MonitorServerTest, AnOversizedRequestIsRefusedAndItsConnectionClosed) {
    const QByteArray big =
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + QByteArray(4096, 'x') + "\r\n\r\n";
    const auto client = test::connectFrom(port);
    ASSERT_NE(client, nullptr);
    client->write(big);
    const auto answers = test::readAnswers(*client, 1);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers.front().status, 431);
    EXPECT_TRUE(test::closedByServer(*client));
    // The server goes on serving others.
    const auto next = httpGet(port, "/metrics");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->status, 200);
}

TEST_F(MonitorServerTest, ANewcomerBeyondTheBoundTakesTheSlotOfTheLongestSilent) {
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(test::connectFrom(port));
        ASSERT_NE(held.back(), nullptr);
    }
    // The server takes waiting connections in the order they came: the held ones first.
    const auto answer = httpGet(port, "/metrics");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(test::closedByServer(*held.front()));
    EXPECT_EQ(held.back()->state(), QTcpSocket::ConnectedState);
}

TEST_F(MonitorServerTest, ASilentClientIsClosedAfterItsTime) {
    QTcpSocket idle;
    idle.connectToHost("127.0.0.1", port);
    ASSERT_TRUE(waitUntil([&] { return idle.state() == QTcpSocket::ConnectedState; }));
    idle.write("GET /metrics HTTP/1.1\r\n");  // and never the rest
    EXPECT_TRUE(waitUntil([&] { return idle.state() == QTcpSocket::UnconnectedState; },
                          std::chrono::milliseconds(6000)));
}

}  // namespace
}  // namespace mvs
