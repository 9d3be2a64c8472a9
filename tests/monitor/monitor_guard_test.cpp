// What no client of the monitoring can do to the others: keep the scraper out by holding
// connections, make answers grow with long texts, lose pipelined requests, get two answers to
// one request, keep a connection it said it was done with, or run a script the page did not
// bring. The time limits are long here, so an answer that comes at once owes nothing to them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "monitor/http_get.h"
#include "monitor/served_monitor.h"
#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::closedByServer;
using test::connectFrom;
using test::headerValue;
using test::httpGet;
using test::readAnswers;
using test::waitUntil;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr ClientLimits kGuardLimits{.maxClients = 16,
                                    .maxClientsPerPeer = 8,
                                    .maxRequestBytes = 16 * 1024,
                                    .headerTime = 60s,
                                    .idleTime = 60s,
                                    .answerTime = 60s};

const QByteArray kKeepAliveGet = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class MonitorGuardTest : public test::ServedMonitor {
protected:
    MonitorGuardTest() : ServedMonitor(kGuardLimits) {}

    /// What /healthz answers here: 503 from the engine of fakes, which is never logged in; a
    /// program served outside may be.
    [[nodiscard]] int healthStatus() const {
        if (!servedOutside) {
            return 503;
        }
        const auto answer = httpGet(port, "/healthz");
        return answer ? answer->status : 0;
    }

    /// A scrape answered in time, on a connection of its own.
    [[nodiscard]] bool scraped() const {
        const auto answer = httpGet(port, "/metrics");
        return answer && answer->status == 200;
    }

    /// A scrape as another process makes it: from a thread of its own, writing its request the
    /// moment it is connected, while this thread serves. Its answer's status, 0 for none.
    [[nodiscard]] int scrapedFromOutside() const {
        auto scrape = std::async(std::launch::async, [port = port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(5000)) {
                return 0;
            }
            socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            QByteArray answer;
            while (socket.waitForReadyRead(5000)) {
                answer += socket.readAll();
            }
            answer += socket.readAll();
            return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
        });
        waitUntil([&] { return scrape.wait_for(0s) == std::future_status::ready; }, 15s);
        return scrape.get();
    }
};

/// Ways of holding a connection without letting others have it.
enum class Hostile { Silent, KeepAlive, Slowloris, Reconnecting };

/// `count` clients of one kind, each holding a connection from `from` for as long as it lives.
class HostileClients {
public:
    HostileClients(Hostile kind, int count, std::uint16_t port, const QString& from)
        : kind_(kind), port_(port), from_(from) {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket* raw = socket.get();
            QObject::connect(raw, &QTcpSocket::connected, raw, [this] { ++connects_; });
            if (kind == Hostile::Reconnecting) {
                // Back at once whenever closed, as a client that retries without pause.
                QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, raw] {
                    QTimer::singleShot(0, raw, [this, raw] { open(*raw); });
                });
            }
            open(*raw);
            sockets_.push_back(std::move(socket));
        }
        test::waitUntil([this, count] { return connects_ >= count; });
        if (kind == Hostile::KeepAlive) {
            for (const auto& socket : sockets_) {
                socket->write(kKeepAliveGet);
                readAnswers(*socket, 1);
            }
        }
    }

private:
    void open(QTcpSocket& socket) const {
        socket.abort();
        socket.bind(QHostAddress(from_), 0);
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (kind_ == Hostile::Slowloris) {
            socket.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a");
        }
    }

    Hostile kind_;
    std::uint16_t port_;
    QString from_;
    int connects_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};

TEST_F(MonitorGuardTest, HostileClientsFromTheScrapersOwnAddressCannotKeepItOut) {
    for (const Hostile kind :
         {Hostile::Silent, Hostile::KeepAlive, Hostile::Slowloris, Hostile::Reconnecting}) {
        HostileClients hostile(kind, 16, port, "127.0.0.1");
        for (int scrape = 0; scrape < 5; ++scrape) {
            EXPECT_EQ(scrapedFromOutside(), 200)
                << "kind " << static_cast<int>(kind) << ", scrape " << scrape;
        }
    }
}

TEST_F(MonitorGuardTest, AnotherAddressTakesNoMoreThanItsShare) {
    auto browser = connectFrom(port);
    ASSERT_NE(browser, nullptr);
    browser->write(kKeepAliveGet);
    ASSERT_EQ(readAnswers(*browser, 1).size(), 1U);

    HostileClients hostile(Hostile::Silent, 20, port, "127.0.0.2");
    // The open page goes on with its connection, and a scrape of its own is answered.
    browser->write(kKeepAliveGet);
    EXPECT_EQ(readAnswers(*browser, 1).size(), 1U);
    EXPECT_TRUE(scraped());
}

TEST_F(MonitorGuardTest, ASlotIsFreeTheMomentItsClientCloses) {
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (const QString from : {"127.0.0.2", "127.0.0.3"}) {
        for (int i = 0; i < kGuardLimits.maxClientsPerPeer; ++i) {
            held.push_back(connectFrom(port, from));
            ASSERT_NE(held.back(), nullptr);
        }
    }
    // Every slot is taken; one client leaves and another comes at once.
    held.front()->close();
    held.erase(held.begin());
    const auto newcomer = connectFrom(port, "127.0.0.4");
    ASSERT_NE(newcomer, nullptr);
    newcomer->write(kKeepAliveGet);
    EXPECT_EQ(readAnswers(*newcomer, 1).size(), 1U);
    // Nobody was put out for it.
    for (const auto& socket : held) {
        socket->write(kKeepAliveGet);
        EXPECT_EQ(readAnswers(*socket, 1).size(), 1U);
    }
}

TEST_F(MonitorGuardTest, LongTextsAreCutAndNoAnswerPassesItsBound) {
    if (servedOutside) {
        GTEST_SKIP() << "fills this process's monitor";
    }
    const std::string angles(4096, '<');
    for (std::size_t i = 0; i < kMonitorMaxUnits; ++i) {
        monitor.unitHeard(
            {std::to_string(i) + angles, RadioFrameKind::Status, 3, std::string(4096, '"')});
    }
    for (std::size_t i = 0; i < kMonitorLogLines; ++i) {
        monitor.logLine(angles);
    }
    for (const std::string path : {"/", "/status.json", "/metrics"}) {
        const auto answer = httpGet(port, path);
        ASSERT_TRUE(answer.has_value()) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_LE(answer->body.size(), kMonitorMaxAnswerBytes) << path;
    }
    const auto json = httpGet(port, "/status.json");
    ASSERT_TRUE(json.has_value());
    EXPECT_THAT(json->body, HasSubstr("\\u003c\\u003c…\""));
}

TEST_F(MonitorGuardTest, PipelinedRequestsAreAllAnsweredInOrder) {
    auto client = connectFrom(port);
    ASSERT_NE(client, nullptr);
    QByteArray requests;
    std::vector<int> expected;
    const int health = healthStatus();
    for (int i = 0; i < 200; ++i) {
        const bool known = i % 2 == 0;
        requests += known ? kKeepAliveGet : "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        expected.push_back(known ? health : 404);
    }
    client->write(requests);
    const auto answers = readAnswers(*client, expected.size(), 10s);
    std::vector<int> statuses;
    for (const auto& answer : answers) {
        statuses.push_back(answer.status);
    }
    EXPECT_EQ(statuses, expected);
}

TEST_F(MonitorGuardTest, AnUpgradeRequestGetsOneAnswer) {
    const int health = healthStatus();
    auto client = connectFrom(port);
    ASSERT_NE(client, nullptr);
    client->write(
        "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const auto answers = readAnswers(*client, 3);
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers.at(0).status, health);
    EXPECT_EQ(answers.at(1).status, 200);
    EXPECT_THAT(answers.at(1).body, HasSubstr("mvsource_build_info"));
}

TEST_F(MonitorGuardTest, AClientDoneWithItsConnectionHasItClosed) {
    struct Case {
        std::string request;
        int status;
    };
    const int health = healthStatus();
    const std::vector<Case> table{
        {"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", health},
        {"POST /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 405},
        {"GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 404},
        {"GET /healthz HTTP/1.1\r\nHost: example.com\r\nConnection: close\r\n\r\n", 403},
        {"GET /healthz HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", health},
        {"POST /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nGET /", 405},
        {"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Broken\r\n\r\n", 400},
    };
    for (const Case& item : table) {
        auto client = connectFrom(port);
        ASSERT_NE(client, nullptr);
        client->write(QByteArray::fromStdString(item.request));
        const auto answers = readAnswers(*client, 1);
        ASSERT_EQ(answers.size(), 1U) << item.request;
        EXPECT_EQ(answers.front().status, item.status) << item.request;
        EXPECT_EQ(headerValue(answers.front(), "Connection"), "close") << item.request;
        EXPECT_TRUE(closedByServer(*client)) << item.request;
    }
    // Without a word of closing, an HTTP/1.1 connection stays for the next request.
    auto client = connectFrom(port);
    ASSERT_NE(client, nullptr);
    client->write(kKeepAliveGet);
    ASSERT_EQ(readAnswers(*client, 1).size(), 1U);
    client->write(kKeepAliveGet);
    EXPECT_EQ(readAnswers(*client, 1).size(), 1U);
}

TEST_F(MonitorGuardTest, ThePageAllowsItsOwnScriptByHashAndNoInlineScriptElse) {
    const auto page = httpGet(port, "/");
    ASSERT_TRUE(page.has_value());
    const std::string policy = headerValue(*page, "Content-Security-Policy");
    const auto scriptStart = page->body.find("<script>") + 8;
    const auto scriptEnd = page->body.find("</script>", scriptStart);
    ASSERT_NE(scriptEnd, std::string::npos);
    const QByteArray script =
        QByteArray::fromStdString(page->body.substr(scriptStart, scriptEnd - scriptStart));
    const std::string hash =
        QCryptographicHash::hash(script, QCryptographicHash::Sha256).toBase64().toStdString();
    EXPECT_THAT(policy, HasSubstr("script-src 'sha256-" + hash + "';"));
    EXPECT_THAT(policy, Not(HasSubstr("'unsafe-inline'")));
    EXPECT_THAT(policy, HasSubstr("default-src 'none'"));
}

}  // namespace
}  // namespace mvs
