// Measures what hostile clients on loopback do to the monitoring's HTTP server in this process,
// in front of an engine of fakes: how long a scraper is kept out, how big the answers grow with
// long texts and what the process then holds, and how many pipelined requests are answered.
// Every phase is bounded in clients and in time. Run by hand: monitor_siege [phase...]
// (phases: lockout sizes memory pipeline; all by default).

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "fakes/monitored_rig.h"
#include "monitor/http_get.h"
#include "monitor_http/monitor_server.h"
#include "qt/event_loop_wait.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QByteArray kScrape = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

struct Served : test::MonitoredRig {
    Served() : MonitoredRig(withPassword("secret")) {
        rig.start();
        std::string error;
        port = static_cast<std::uint16_t>(server.listen({"127.0.0.1", 0}, error).value_or(0));
    }
    MonitorServer server{rig.gateway, monitor, monitorClock};
    std::uint16_t port = 0;
};

/// One request on a connection of its own from another thread, as another process would make
/// it; returns the answer's bytes (empty for none within `limit`).
std::future<QByteArray> fetchFromOutside(std::uint16_t port, QByteArray request,
                                         std::chrono::milliseconds limit) {
    return std::async(std::launch::async, [port, request, limit] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        const auto start = Clock::now();
        const auto left = [&] {
            return static_cast<int>(std::max<std::int64_t>(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(limit -
                                                                         (Clock::now() - start))
                       .count()));
        };
        if (!socket.waitForConnected(left())) {
            return QByteArray();
        }
        socket.write(request);
        QByteArray answer;
        while (Clock::now() - start < limit && socket.waitForReadyRead(left())) {
            answer += socket.readAll();
        }
        return answer + socket.readAll();
    });
}

template <class T>
T served(std::future<T>& future) {
    test::waitUntil([&] { return future.wait_for(0s) == std::future_status::ready; }, 120s);
    return future.get();
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

/// Sixteen hostile clients of one kind; then a scrape every 100 ms for `window`: when the
/// first was answered and how many were.
void lockout(const std::string& kind, std::chrono::seconds window) {
    Served served_;
    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    QTimer drip;
    for (int i = 0; i < 16; ++i) {
        hostile.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* socket = hostile.back().get();
        const auto open = [socket, port = served_.port, kind] {
            socket->abort();
            socket->connectToHost(QHostAddress::LocalHost, port);
            if (kind == "keep-alive") {
                socket->write("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            } else if (kind == "slowloris") {
                socket->write("G");
            }
        };
        if (kind == "reconnecting") {
            QObject::connect(socket, &QTcpSocket::disconnected, socket,
                             [socket, open] { QTimer::singleShot(0, socket, open); });
        }
        open();
    }
    if (kind == "slowloris") {
        // One header byte a second from each.
        QObject::connect(&drip, &QTimer::timeout, [&hostile] {
            for (const auto& socket : hostile) {
                socket->write("E");
            }
        });
        drip.start(1000);
    }
    test::waitUntil([] { return false; }, 300ms);
    const auto start = Clock::now();
    double first = -1;
    int answered = 0;
    int asked = 0;
    while (Clock::now() - start < window) {
        ++asked;
        auto scrape = fetchFromOutside(served_.port, kScrape, 2s);
        if (served(scrape).startsWith("HTTP/1.1 200")) {
            ++answered;
            first = first < 0 ? secondsSince(start) : first;
        }
        test::waitUntil([] { return false; }, 100ms);
    }
    std::printf(
        "lockout %-12s first scrape answered after %s, %d of %d scrapes answered in %lld s\n",
        kind.c_str(), first < 0 ? "never" : (std::to_string(first) + " s").c_str(), answered, asked,
        static_cast<long long>(window.count()));
}

void fillUnits(GatewayMonitor& monitor) {
    const std::string angles(4096, '<');
    for (std::size_t i = 0; i < kMonitorMaxUnits; ++i) {
        monitor.unitHeard({std::to_string(i) + angles, RadioFrameKind::Status, 3, angles});
    }
}

void fillLog(GatewayMonitor& monitor) {
    for (std::size_t i = 0; i < kMonitorLogLines; ++i) {
        monitor.logLine(std::string(4096, '<'));
    }
}

void sizes() {
    for (const bool units : {true, false}) {
        Served served_;
        units ? fillUnits(served_.monitor) : fillLog(served_.monitor);
        for (const std::string path : {"/", "/status.json"}) {
            const auto answer = test::httpGet(served_.port, path);
            std::printf("sizes  %-22s %-13s %zu bytes\n",
                        units ? "1000 long unit ids" : "200 long messages", path.c_str(),
                        answer ? answer->body.size() : 0);
        }
    }
}

/// Fifteen clients that each ask /status.json three times and read nothing, while /healthz
/// is asked from outside: the longest wait for it, and what the process holds.
void memory(bool units) {
    Served served_;
    units ? fillUnits(served_.monitor) : fillLog(served_.monitor);
    const long before = residentKiB();
    std::vector<std::unique_ptr<QTcpSocket>> greedy;
    for (int i = 0; i < 15; ++i) {
        greedy.push_back(std::make_unique<QTcpSocket>());
        greedy.back()->setReadBufferSize(1);
        greedy.back()->connectToHost(QHostAddress::LocalHost, served_.port);
        greedy.back()->write(
            QByteArray("GET /status.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").repeated(3));
    }
    long peak = before;
    double worst = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < 10s) {
        const auto asked = Clock::now();
        auto health = fetchFromOutside(served_.port,
                                       "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                       "Connection: close\r\n\r\n",
                                       30s);
        served(health);
        worst = std::max(worst, secondsSince(asked));
        peak = std::max(peak, residentKiB());
        test::waitUntil([] { return false; }, 200ms);
    }
    std::printf(
        "memory %-22s resident %ld MB before, %ld MB at most; /healthz waited %.3f s at "
        "most\n",
        units ? "1000 long unit ids" : "200 long messages", before / 1024, peak / 1024, worst);
}

void pipeline() {
    Served served_;
    QByteArray requests;
    for (int i = 0; i < 200; ++i) {
        requests += "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, served_.port);
    test::waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; });
    client.write(requests);
    const auto answers = test::readAnswers(client, 200, 10s);
    std::printf("pipeline %zu of 200 pipelined requests answered (%lld bytes sent)\n",
                answers.size(), static_cast<long long>(requests.size()));
}

}  // namespace
}  // namespace mvs

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    std::vector<std::string> phases(argv + 1, argv + argc);
    if (phases.empty()) {
        phases = {"lockout", "sizes", "memory", "pipeline"};
    }
    for (const std::string& phase : phases) {
        if (phase == "lockout") {
            for (const std::string kind : {"silent", "keep-alive", "reconnecting", "slowloris"}) {
                mvs::lockout(kind, std::chrono::seconds(15));
            }
        } else if (phase == "sizes") {
            mvs::sizes();
        } else if (phase == "memory") {
            mvs::memory(false);
            mvs::memory(true);
        } else if (phase == "pipeline") {
            mvs::pipeline();
        }
        std::fflush(stdout);
    }
    return 0;
}
