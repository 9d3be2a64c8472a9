#include "monitor_http/monitor_server.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>
#include <memory>
#include <string>
#include <string_view>

#include "core/monitor/gateway_status.h"
#include "core/monitor/metrics_text.h"
#include "core/monitor/status_json.h"
#include "core/monitor/status_page.h"

namespace mvs {
namespace {

using Status = QHttpServerResponder::StatusCode;

struct Reply {
    Status status = Status::Ok;
    std::string_view contentType = "text/plain; charset=utf-8";
    std::string body;
};

QByteArray bytesOf(std::string_view text) {
    return {text.data(), static_cast<qsizetype>(text.size())};
}

void send(QHttpServerResponder responder, const Reply& reply, bool withBody,
          const QByteArray& allow = {}) {
    const QByteArray body = bytesOf(reply.body);
    responder.writeStatusLine(reply.status);
    responder.writeHeader("Content-Type", bytesOf(reply.contentType));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    if (reply.contentType == kPageContentType) {
        responder.writeHeader("Content-Security-Policy", bytesOf(kPageSecurityPolicy));
    }
    if (!allow.isEmpty()) {
        responder.writeHeader("Allow", allow);
    }
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    // A HEAD request is told the length of what a GET would get, without the body.
    responder.writeBody(withBody ? body : QByteArray());
}

/// A client that says it is done with the connection has it closed once the answer is out.
void closeIfAsked(const QHttpServerRequest& request, QTcpSocket* socket) {
    if (request.value("Connection").toLower().contains("close")) {
        socket->disconnectFromHost();
    }
}

/// The IP address the client reached, as the Host check compares it: an IPv4 client of a
/// dual-stack socket reached the IPv4 address, not its IPv6 mapping.
std::string localAddressOf(const QTcpSocket& socket) {
    const QHostAddress local = socket.localAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = local.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : local).toString().toLower().toStdString();
}

}  // namespace

MonitorServer::MonitorServer(const Gateway& gateway, const GatewayMonitor& monitor,
                             const Clock& clock, ClientLimits limits)
    : gateway_(gateway), monitor_(monitor), clock_(clock), limits_(limits) {}

std::optional<int> MonitorServer::listen(const MonitorEndpoint& endpoint, std::string& error) {
    const QHostAddress address(QString::fromStdString(endpoint.address));
    if (address.isNull()) {
        error = "not an IP address: " + endpoint.address;
        return std::nullopt;
    }
    auto server = std::make_unique<GuardedTcpServer>(limits_, this);
    if (!server->listen(address, static_cast<quint16>(endpoint.port))) {
        error = server->errorString().toStdString();
        return std::nullopt;
    }
    const int port = server->serverPort();
    bind(server.release());  // now a child of this server
    return port;
}

bool MonitorServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const auto method = request.method();
    const bool head = method == QHttpServerRequest::Method::Head;
    if (!hostAllowed(request.value("Host").toStdString(), localAddressOf(*socket))) {
        send(makeResponder(request, socket),
             {Status::Forbidden, "text/plain; charset=utf-8",
              "Address the gateway by its IP address or as localhost.\n"},
             !head);
        closeIfAsked(request, socket);
        return true;
    }
    if (method != QHttpServerRequest::Method::Get && !head) {
        send(makeResponder(request, socket),
             {Status::MethodNotAllowed, "text/plain; charset=utf-8", "Only GET and HEAD.\n"}, true,
             "GET, HEAD");
        return true;
    }
    const QString path = request.url().path();
    const GatewayStatus status = gatewayStatus(gateway_, monitor_, clock_.wallNow());
    Reply reply;
    if (path == QLatin1String("/")) {
        reply = {Status::Ok, kPageContentType, statusPage(status)};
    } else if (path == QLatin1String("/metrics")) {
        reply = {Status::Ok, kMetricsContentType, metricsText(status)};
    } else if (path == QLatin1String("/status.json")) {
        reply = {Status::Ok, "application/json", statusJson(status)};
    } else if (path == QLatin1String("/healthz")) {
        const Health health = healthOf(status);
        reply = {health.healthy ? Status::Ok : Status::ServiceUnavailable,
                 "text/plain; charset=utf-8", health.reason + "\n"};
    } else {
        reply = {Status::NotFound, "text/plain; charset=utf-8", "Not found.\n"};
    }
    send(makeResponder(request, socket), reply, !head);
    closeIfAsked(request, socket);
    return true;
}

void MonitorServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    send(makeResponder(request, socket),
         {Status::NotFound, "text/plain; charset=utf-8", "Not found.\n"}, true);
}

}  // namespace mvs
