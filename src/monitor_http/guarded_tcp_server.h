#pragma once
// The listening socket of the monitoring and the connections it holds, within ClientLimits: a
// newcomer is always taken, and when its address holds its share or every slot is taken, the
// connection that uses its slot least is closed for it (ClientSlots tells which). A slot is
// free again the moment its connection ends.

#include <QTcpServer>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/monitor/client_slots.h"
#include "monitor_http/client_limits.h"
#include "monitor_http/http_connection.h"

namespace mvs {

class GuardedTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    /// `answer` gives the reply to each request.
    GuardedTcpServer(ClientLimits limits, HttpConnection::Answerer answer,
                     QObject* parent = nullptr);

    [[nodiscard]] int clients() const { return slots_.count(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void heard(ClientSlots::Id id, HttpConnection::Event event);
    /// Lets each connection read what it has, so that one its client closed frees its slot.
    void pollAll();

    ClientLimits limits_;
    HttpConnection::Answerer answer_;
    HttpConnection::Listener listener_;
    ClientSlots slots_;
    ClientSlots::Id nextId_ = 1;
    std::unordered_map<ClientSlots::Id, std::unique_ptr<HttpConnection>> connections_;
};

}  // namespace mvs
