#pragma once
// The monitoring's HTTP server in this process, on a free port of 127.0.0.1, in front of an
// engine of fakes wired as the programs wire it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fakes/monitored_rig.h"
#include "monitor_http/monitor_server.h"

namespace mvs::test {

class ServedMonitor : public ::testing::Test, protected MonitoredRig {
protected:
    explicit ServedMonitor(ClientLimits limits)
        : MonitoredRig(withPassword("secret")), server(rig.gateway, monitor, monitorClock, limits) {
        rig.start();
        std::string error;
        const auto listening = server.listen({"127.0.0.1", 0}, error);
        EXPECT_TRUE(listening.has_value()) << error;
        port = static_cast<std::uint16_t>(listening.value_or(0));
    }

    MonitorServer server;
    std::uint16_t port = 0;
};

}  // namespace mvs::test
