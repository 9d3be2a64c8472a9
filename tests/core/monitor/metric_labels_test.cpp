// The label sets of the metrics come from the protocol's tables, and the monitoring guide lists
// exactly those labels, so the documentation cannot drift from what /metrics serves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/monitor/gateway_monitor.h"
#include "core/monitor/metrics_text.h"
#include "core/server/login_replies.h"
#include "core/server/packet.h"
#include "fakes/monitored_rig.h"
#include "support/build_paths.h"

namespace mvs {
namespace {

using ::testing::HasSubstr;

std::vector<std::string> frameKindLabels() {
    std::vector<std::string> labels;
    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        labels.emplace_back(labelOf(static_cast<RadioFrameKind>(k)));
    }
    return labels;
}

std::vector<std::string> loginReplyLabels() {
    std::vector<std::string> labels;
    for (int r = 0; r < kLoginReplyKindCount; ++r) {
        labels.emplace_back(labelOf(static_cast<LoginReplyKind>(r)));
    }
    return labels;
}

/// The values in backticks after the last ":" of the guide's table row for `metric`.
std::vector<std::string> documentedLabels(std::string_view metric) {
    std::ifstream guide(test::sourcePath("docs/monitoring.md"));
    EXPECT_TRUE(guide) << "docs/monitoring.md is missing";
    const std::string rowStart = "| `" + std::string(metric) + "{";
    for (std::string line; std::getline(guide, line);) {
        if (!line.starts_with(rowStart)) {
            continue;
        }
        const std::string meaning = line.substr(line.rfind(':') + 1);
        std::vector<std::string> labels;
        const std::regex quoted("`([^`]+)`");
        for (std::sregex_iterator it(meaning.begin(), meaning.end(), quoted), end; it != end;
             ++it) {
            labels.push_back((*it)[1]);
        }
        return labels;
    }
    ADD_FAILURE() << "no row for " << metric;
    return {};
}

TEST(MetricLabelsTest, TheGuideListsEveryFrameKindLabelInOrder) {
    EXPECT_EQ(documentedLabels("mvsource_radio_frames_total"), frameKindLabels());
}

TEST(MetricLabelsTest, TheGuideListsEveryLogInReplyLabelInOrder) {
    EXPECT_EQ(documentedLabels("mvsource_server_login_replies_total"), loginReplyLabels());
}

TEST(MetricLabelsTest, LogInReplyLabelsAreTheRepliesThemselvesAndOther) {
    const std::vector<std::string> labels = loginReplyLabels();
    ASSERT_EQ(labels.size(), kLoginReplies.size() + 1);
    for (std::size_t i = 0; i < kLoginReplies.size(); ++i) {
        EXPECT_EQ(labels[i], kLoginReplies.at(i).payload);
        EXPECT_EQ(loginReplyKindOf(kLoginReplies.at(i).payload), kLoginReplies.at(i).kind);
    }
    EXPECT_EQ(labels.back(), "other");
    // Only the whole payload, case included, names a reply.
    EXPECT_EQ(loginReplyKindOf("ok"), LoginReplyKind::Other);
    EXPECT_EQ(loginReplyKindOf("OK "), LoginReplyKind::Other);
    EXPECT_EQ(loginReplyKindOf(""), LoginReplyKind::Other);
}

class LoginReplyTest : public ::testing::TestWithParam<LoginReply>, protected test::MonitoredRig {
protected:
    LoginReplyTest() : MonitoredRig(withPassword("secret")) { rig.start(); }
};

TEST_P(LoginReplyTest, EachReplyIsCountedAndExportedUnderItsLabel) {
    const LoginReply& reply = GetParam();
    rig.logIn(0, std::string(reply.payload));
    const auto counts = monitor.link(0).loginReplies;
    for (int r = 0; r < kLoginReplyKindCount; ++r) {
        EXPECT_EQ(counts.at(static_cast<std::size_t>(r)),
                  r == static_cast<int>(reply.kind) ? 1U : 0U)
            << labelOf(static_cast<LoginReplyKind>(r));
    }
    const std::string metrics =
        metricsText(gatewayStatus(rig.gateway, monitor, monitorClock.wallNow()));
    EXPECT_THAT(metrics, HasSubstr("mvsource_server_login_replies_total{link=\"primary\",reply=\"" +
                                   std::string(reply.payload) + "\"} 1\n"));
    EXPECT_EQ(rig.gateway.link(0).isLoggedIn(), reply.logsIn);
}

INSTANTIATE_TEST_SUITE_P(EveryReply, LoginReplyTest, ::testing::ValuesIn(kLoginReplies),
                         [](const auto& row) { return std::string(row.param.payload); });

}  // namespace
}  // namespace mvs
