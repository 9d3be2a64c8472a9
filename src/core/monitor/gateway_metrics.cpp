#include "core/monitor/gateway_metrics.h"

#include <array>
#include <utility>

namespace mvs {

LoginReplyKind loginReplyKindOf(std::string_view payload) {
    static constexpr std::array<std::pair<std::string_view, LoginReplyKind>, 5> kNamed{{
        {"OK", LoginReplyKind::Ok},
        {"UPDATE", LoginReplyKind::Update},
        {"INACTIVE", LoginReplyKind::Inactive},
        {"CNTD", LoginReplyKind::Cntd},
        {"BADPASS", LoginReplyKind::Badpass},
    }};
    for (const auto& [text, kind] : kNamed) {
        if (payload == text) {
            return kind;
        }
    }
    return LoginReplyKind::Other;
}

GatewayMetrics& noMetrics() {
    // Holds nothing and changes nothing, so one instance serves every engine.
    static GatewayMetrics ignored;
    return ignored;
}

}  // namespace mvs
