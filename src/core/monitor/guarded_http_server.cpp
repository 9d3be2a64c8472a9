#include "core/monitor/guarded_http_server.h"

#include <utility>

namespace mvs {

GuardedHttpServer::GuardedHttpServer(ListeningSocket& listener, Timer& timer, const Clock& clock,
                                     ClientLimits limits, HttpConnection::Answerer answer)
    : listener_(listener),
      timer_(timer),
      clock_(clock),
      limits_(limits),
      answer_(std::move(answer)),
      tell_([this](ClientSlots::Id id, HttpConnection::Event event) { heard(id, event); }),
      slots_(limits.maxClients, limits.maxClientsPerPeer) {
    timer_.setInterval(kTickMilliseconds);
    listener_.setAcceptHandler(
        [this](std::unique_ptr<AcceptedSocket> socket) { accept(std::move(socket)); });
}

GuardedHttpServer::~GuardedHttpServer() {
    listener_.setAcceptHandler({});
    timer_.setEnabled(false);
}

std::optional<int> GuardedHttpServer::listen(const std::string& address, int port,
                                             std::string& error) {
    return listener_.listen(address, port, error);
}

void GuardedHttpServer::accept(std::unique_ptr<AcceptedSocket> socket) {
    reap();
    const ClientSlots::Id id = nextId_++;
    auto connection =
        std::make_unique<HttpConnection>(id, std::move(socket), limits_, clock_, answer_, tell_);
    const std::string peer = connection->peer();
    if (slots_.countOf(peer) >= limits_.maxClientsPerPeer || slots_.count() >= limits_.maxClients) {
        pollAll();
    }
    if (const auto victim = slots_.admit(id, peer)) {
        if (const auto found = connections_.find(*victim); found != connections_.end()) {
            found->second->drop();
        }
    }
    connections_.emplace(id, std::move(connection));
    reap();
    keepTime();
}

void GuardedHttpServer::tick() {
    reap();
    forEachConnection(&HttpConnection::tick);
    reap();
    keepTime();
}

void GuardedHttpServer::heard(ClientSlots::Id id, HttpConnection::Event event) {
    switch (event) {
        case HttpConnection::Event::Idle:
            slots_.idle(id);
            break;
        case HttpConnection::Event::Busy:
            slots_.busy(id);
            break;
        case HttpConnection::Event::Closed:
            slots_.release(id);
            if (auto found = connections_.find(id); found != connections_.end()) {
                // It is still on the stack that told of its end: let go of on the next tick.
                ended_.push_back(std::move(found->second));
                connections_.erase(found);
                keepTime();
            }
            break;
    }
}

void GuardedHttpServer::pollAll() {
    forEachConnection(&HttpConnection::poll);
}

void GuardedHttpServer::forEachConnection(void (HttpConnection::*call)()) {
    // A call may close its connection or another one: the ids are taken first, and each is
    // looked up again before its call.
    std::vector<ClientSlots::Id> ids;
    ids.reserve(connections_.size());
    for (const auto& [id, connection] : connections_) {
        ids.push_back(id);
    }
    for (const ClientSlots::Id id : ids) {
        if (const auto found = connections_.find(id); found != connections_.end()) {
            ((*found->second).*call)();
        }
    }
}

void GuardedHttpServer::reap() {
    ended_.clear();
}

void GuardedHttpServer::keepTime() {
    timer_.setEnabled(!connections_.empty() || !ended_.empty());
}

}  // namespace mvs
