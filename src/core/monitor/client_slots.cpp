#include "core/monitor/client_slots.h"

#include <algorithm>

namespace mvs {

ClientSlots::ClientSlots(int total, int perPeer)
    : total_(std::max(total, 1)), perPeer_(std::clamp(perPeer, 1, std::max(total, 1))) {}

std::optional<ClientSlots::Id> ClientSlots::admit(Id id, const std::string& peer) {
    std::optional<Id> victim;
    if (countOf(peer) >= perPeer_) {
        victim = victimAmong(peer);
    } else if (count() >= total_) {
        victim = victimAmong(busiestPeer());
    }
    if (victim) {
        release(*victim);
    }
    clients_[id] = Client{peer, false, ++clock_};
    ++perPeerCount_[peer];
    return victim;
}

void ClientSlots::idle(Id id) {
    if (const auto found = clients_.find(id); found != clients_.end()) {
        found->second.idle = true;
        found->second.since = ++clock_;
    }
}

void ClientSlots::busy(Id id) {
    if (const auto found = clients_.find(id); found != clients_.end()) {
        found->second.idle = false;
        found->second.since = ++clock_;
    }
}

void ClientSlots::release(Id id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) {
        return;
    }
    if (const auto peer = perPeerCount_.find(found->second.peer);
        peer != perPeerCount_.end() && --peer->second == 0) {
        perPeerCount_.erase(peer);
    }
    clients_.erase(found);
}

int ClientSlots::countOf(const std::string& peer) const {
    const auto found = perPeerCount_.find(peer);
    return found == perPeerCount_.end() ? 0 : found->second;
}

std::optional<ClientSlots::Id> ClientSlots::victimAmong(const std::string& peer) const {
    std::optional<Id> victim;
    const Client* worst = nullptr;
    for (const auto& [id, client] : clients_) {
        if (client.peer != peer) {
            continue;
        }
        // Idle before busy; then the least recent progress.
        if (worst == nullptr || (client.idle && !worst->idle) ||
            (client.idle == worst->idle && client.since < worst->since)) {
            worst = &client;
            victim = id;
        }
    }
    return victim;
}

std::string ClientSlots::busiestPeer() const {
    const auto most = std::max_element(
        perPeerCount_.begin(), perPeerCount_.end(),
        [](const auto& left, const auto& right) { return left.second < right.second; });
    return most == perPeerCount_.end() ? std::string() : most->first;
}

}  // namespace mvs
