#pragma once
// What one client of the monitoring may take: a share of the connections, a small request that
// must arrive quickly, and a little time between requests and to take each answer.

#include <chrono>
#include <cstdint>

namespace mvs {

struct ClientLimits {
    int maxClients = 16;
    /// From one address: a browser tab holds two, a scraper one; the rest stay free for others.
    int maxClientsPerPeer = 8;
    std::int64_t maxRequestBytes = std::int64_t{16} * 1024;
    /// For a request's head, counted from its first byte, or from the connection's start.
    std::chrono::milliseconds headerTime{5000};
    /// Between an answer taken and the next request's first byte; the page asks every 2 s.
    std::chrono::milliseconds idleTime{5000};
    /// For the client to take an answer once it is written.
    std::chrono::milliseconds answerTime{10000};
};

}  // namespace mvs
