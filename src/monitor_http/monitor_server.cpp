#include "monitor_http/monitor_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <string_view>

#include "core/monitor/gateway_status.h"
#include "core/monitor/metrics_text.h"
#include "core/monitor/status_json.h"
#include "core/monitor/status_page.h"

namespace mvs {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

/// The IP address the client reached, as the Host check compares it: an IPv4 client of a
/// dual-stack socket reached the IPv4 address, not its IPv6 mapping.
std::string localAddressOf(const QTcpSocket& socket) {
    const QHostAddress local = socket.localAddress();
    bool isIpv4 = false;
    const quint32 ipv4 = local.toIPv4Address(&isIpv4);
    return (isIpv4 ? QHostAddress(ipv4) : local).toString().toLower().toStdString();
}

/// The CSP source that allows exactly this inline text: 'sha256-' and its hash in Base64.
std::string hashSource(std::string_view text) {
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
    return "'sha256-" + hash.toBase64().toStdString() + "'";
}

}  // namespace

MonitorServer::MonitorServer(const Gateway& gateway, const GatewayMonitor& monitor,
                             const Clock& clock, ClientLimits limits)
    : gateway_(gateway),
      monitor_(monitor),
      clock_(clock),
      limits_(limits),
      // The page's one script and one style, and nothing else: an injected handler or
      // element would not match the hashes.
      pagePolicy_("default-src 'none'; style-src " + hashSource(statusPageStyle()) +
                  "; script-src " + hashSource(statusPageScript()) +
                  "; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'") {}

std::optional<int> MonitorServer::listen(const MonitorEndpoint& endpoint, std::string& error) {
    const QHostAddress address(QString::fromStdString(endpoint.address));
    if (address.isNull()) {
        error = "not an IP address: " + endpoint.address;
        return std::nullopt;
    }
    auto server = std::make_unique<GuardedTcpServer>(
        limits_,
        [this](const HttpRequest& request, const QTcpSocket& socket) {
            return answer(request, socket);
        },
        this);
    if (!server->listen(address, static_cast<quint16>(endpoint.port))) {
        error = server->errorString().toStdString();
        return std::nullopt;
    }
    server_ = std::move(server);
    return server_->serverPort();
}

HttpReply MonitorServer::answer(const HttpRequest& request, const QTcpSocket& socket) const {
    if (!hostAllowed(request.host, localAddressOf(socket))) {
        return {403, kPlainText, "Address the gateway by its IP address or as localhost.\n", {}};
    }
    if (request.method != "GET" && request.method != "HEAD") {
        return {405, kPlainText, "Only GET and HEAD.\n", {{"Allow", "GET, HEAD"}}};
    }
    const std::string& path = request.path;
    const GatewayStatus status = gatewayStatus(gateway_, monitor_, clock_.wallNow());
    if (path == "/") {
        return {
            200, kPageContentType, statusPage(status), {{"Content-Security-Policy", pagePolicy_}}};
    }
    if (path == "/metrics") {
        return {200, kMetricsContentType, metricsText(status), {}};
    }
    if (path == "/status.json") {
        return {200, "application/json", statusJson(status), {}};
    }
    if (path == "/healthz") {
        const Health health = healthOf(status);
        return {health.healthy ? 200 : 503, kPlainText, health.reason + "\n", {}};
    }
    return {404, kPlainText, "Not found.\n", {}};
}

}  // namespace mvs
