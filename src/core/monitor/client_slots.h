#pragma once
// Who may hold the monitoring's connections. A newcomer is always let in: when its address
// holds its share, or every slot is taken, one connection goes to make room, chosen so that
// clients that hold slots without using them go first:
//   1. from the address that holds the most connections (the newcomer's own when at its share);
//   2. among those, an idle keep-alive connection (answered, waiting for nothing) before one
//      that is still owed a request or an answer taken;
//   3. among those, the one that has made no progress for the longest time.
// A client that sends its request at once is answered long before it could become the oldest,
// so silent, slow and idle clients cannot keep the scraper out, whatever their number.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace mvs {

class ClientSlots {
public:
    using Id = std::uint64_t;

    /// `total` connections at once, at most `perPeer` of them from one address.
    ClientSlots(int total, int perPeer);

    /// Takes the connection `id` from `peer`; returns the one to close first, if any.
    std::optional<Id> admit(Id id, const std::string& peer);
    /// The connection answered all it was asked and waits for a next request.
    void idle(Id id);
    /// The connection made progress: a request began, or an answer was taken.
    void busy(Id id);
    void release(Id id);

    [[nodiscard]] int count() const { return static_cast<int>(clients_.size()); }
    [[nodiscard]] int countOf(const std::string& peer) const;

private:
    struct Client {
        std::string peer;
        bool idle = false;
        std::uint64_t since = 0;  ///< the order of its last progress
    };
    [[nodiscard]] std::optional<Id> victimAmong(const std::string& peer) const;
    [[nodiscard]] std::string busiestPeer() const;

    int total_;
    int perPeer_;
    std::uint64_t clock_ = 0;  ///< counts events: only their order matters
    std::unordered_map<Id, Client> clients_;
    std::unordered_map<std::string, int> perPeerCount_;
};

}  // namespace mvs
