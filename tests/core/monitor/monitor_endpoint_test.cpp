#include "core/monitor/monitor_endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/param_name.h"

namespace mvs {
namespace {

struct EndpointCase {
    const char* name;
    const char* text;
    std::optional<MonitorEndpoint> endpoint;
};

class EndpointTest : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointTest, ParsesAddressAndPort) {
    EXPECT_EQ(parseMonitorEndpoint(GetParam().text), GetParam().endpoint);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EndpointTest,
    ::testing::Values(EndpointCase{"Full", "192.0.2.7:9935", MonitorEndpoint{"192.0.2.7", 9935}},
                      EndpointCase{"PortAlone", "9935", MonitorEndpoint{"127.0.0.1", 9935}},
                      EndpointCase{"ColonPort", ":8080", MonitorEndpoint{"127.0.0.1", 8080}},
                      EndpointCase{"AnyPort", "127.0.0.1:0", MonitorEndpoint{"127.0.0.1", 0}},
                      EndpointCase{"Ipv6", "[::1]:9935", MonitorEndpoint{"::1", 9935}},
                      EndpointCase{"Wildcard", "0.0.0.0:65535", MonitorEndpoint{"0.0.0.0", 65535}},
                      EndpointCase{"PortTooBig", "127.0.0.1:65536", std::nullopt},
                      EndpointCase{"NoPort", "127.0.0.1:", std::nullopt},
                      EndpointCase{"HostName", "localhost:9935", std::nullopt},
                      EndpointCase{"BadOctet", "256.0.0.1:9935", std::nullopt},
                      EndpointCase{"Ipv6WithoutBrackets", "::1:9935", std::nullopt},
                      EndpointCase{"SignedPort", "127.0.0.1:+80", std::nullopt},
                      EndpointCase{"Empty", "", std::nullopt}),
    test::ParamName());

struct HostCase {
    const char* name;
    const char* host;
    const char* localAddress;  ///< the address the request reached
    bool allowed;
};

class HostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostTest, OnlyLocalhostAndTheAddressReachedAreAnswered) {
    EXPECT_EQ(hostAllowed(GetParam().host, GetParam().localAddress), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostTest,
    ::testing::Values(HostCase{"Loopback", "127.0.0.1:9935", "127.0.0.1", true},
                      HostCase{"LoopbackWithoutPort", "127.0.0.1", "127.0.0.1", true},
                      HostCase{"Localhost", "localhost:9935", "127.0.0.1", true},
                      HostCase{"LocalhostUpperCase", "LocalHost", "192.0.2.7", true},
                      HostCase{"AddressReached", "192.0.2.7:9935", "192.0.2.7", true},
                      HostCase{"OtherAddress", "192.0.2.8:9935", "192.0.2.7", false},
                      HostCase{"Ipv6", "[::1]:9935", "::1", true},
                      HostCase{"Ipv6UpperCase", "[FE80::1]", "fe80::1", true},
                      HostCase{"OtherIpv6", "[::2]:9935", "::1", false},
                      HostCase{"RebindingName", "evil.example:9935", "127.0.0.1", false},
                      HostCase{"LocalhostSuffix", "localhost.evil.example", "127.0.0.1", false},
                      HostCase{"Missing", "", "127.0.0.1", false},
                      HostCase{"BadPort", "127.0.0.1:x", "127.0.0.1", false},
                      HostCase{"OpenBracket", "[::1", "::1", false}),
    test::ParamName());

TEST(MonitorSettingsTest, OffUntilAPortIsSetAndLoopbackByDefault) {
    Settings settings;
    EXPECT_EQ(monitorEndpointOf(settings), std::nullopt);
    settings.monitorPort = 9935;
    EXPECT_EQ(monitorEndpointOf(settings), (MonitorEndpoint{"127.0.0.1", 9935}));
    settings.monitorAddress = "0.0.0.0";
    EXPECT_EQ(monitorEndpointOf(settings), (MonitorEndpoint{"0.0.0.0", 9935}));
}

TEST(MonitorSettingsTest, EndpointTextBracketsIpv6) {
    EXPECT_EQ(endpointText("::1", 80), "[::1]:80");
    EXPECT_EQ(endpointText("127.0.0.1", 80), "127.0.0.1:80");
}

}  // namespace
}  // namespace mvs
