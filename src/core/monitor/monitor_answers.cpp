#include "core/monitor/monitor_answers.h"

#include "core/monitor/content_hash.h"
#include "core/monitor/gateway_status.h"
#include "core/monitor/metrics_text.h"
#include "core/monitor/monitor_endpoint.h"
#include "core/monitor/status_json.h"
#include "core/monitor/status_page.h"

namespace mvs {
namespace {

constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

/// The CSP source that allows exactly this inline text: 'sha256-' and its hash in Base64.
std::string hashSource(std::string_view text) {
    return "'sha256-" + sha256Base64(text) + "'";
}

}  // namespace

MonitorAnswers::MonitorAnswers(const Gateway& gateway, const GatewayMonitor& monitor,
                               const Clock& clock)
    : gateway_(gateway),
      monitor_(monitor),
      clock_(clock),
      // The page's one script and one style, and nothing else: an injected handler or
      // element would not match the hashes.
      pagePolicy_("default-src 'none'; style-src " + hashSource(statusPageStyle()) +
                  "; script-src " + hashSource(statusPageScript()) +
                  "; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'") {}

HttpReply MonitorAnswers::answer(const HttpRequest& request, std::string_view localAddress) const {
    if (!hostAllowed(request.host, localAddress)) {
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
