#include "monitor_http/guarded_tcp_server.h"

#include <QTcpSocket>
#include <utility>
#include <vector>

namespace mvs {

GuardedTcpServer::GuardedTcpServer(ClientLimits limits, HttpConnection::Answerer answer,
                                   QObject* parent)
    : QTcpServer(parent),
      limits_(limits),
      answer_(std::move(answer)),
      listener_([this](ClientSlots::Id id, HttpConnection::Event event) { heard(id, event); }),
      slots_(limits.maxClients, limits.maxClientsPerPeer) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(descriptor)) {
        return;
    }
    const ClientSlots::Id id = nextId_++;
    auto connection =
        std::make_unique<HttpConnection>(id, std::move(socket), limits_, answer_, listener_);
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
}

void GuardedTcpServer::heard(ClientSlots::Id id, HttpConnection::Event event) {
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
                // It is still on the stack that told of its end: deleted once that returns.
                found->second.release()->deleteLater();
                connections_.erase(found);
            }
            break;
    }
}

void GuardedTcpServer::pollAll() {
    std::vector<ClientSlots::Id> ids;
    ids.reserve(connections_.size());
    for (const auto& [id, connection] : connections_) {
        ids.push_back(id);
    }
    for (const ClientSlots::Id id : ids) {
        if (const auto found = connections_.find(id); found != connections_.end()) {
            found->second->poll();
        }
    }
}

}  // namespace mvs
