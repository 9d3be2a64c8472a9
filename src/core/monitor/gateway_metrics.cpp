#include "core/monitor/gateway_metrics.h"

namespace mvs {

GatewayMetrics& noMetrics() {
    // Holds nothing and changes nothing, so one instance serves every engine.
    static GatewayMetrics ignored;
    return ignored;
}

}  // namespace mvs
