#pragma once
// The listening socket in front of the monitoring's HTTP server, which bounds what a client may
// take: a fixed number of connections at once, a request of at most a few kilobytes that must
// arrive within a few seconds, and an idle connection that is closed after a while.

#include <QTcpServer>
#include <chrono>
#include <cstdint>

namespace mvs {

struct ClientLimits {
    int maxClients = 16;
    std::int64_t maxRequestBytes = std::int64_t{16} * 1024;
    std::chrono::milliseconds requestTime{10000};  ///< from a request's first byte to its answer
    std::chrono::milliseconds idleTime{60000};     ///< between an answer and the next request
};

class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(ClientLimits limits, QObject* parent = nullptr);

    [[nodiscard]] int clients() const { return clients_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ClientLimits limits_;
    int clients_ = 0;
};

}  // namespace mvs
