#pragma once
// The monitoring's HTTP server in this process, on a free port of 127.0.0.1, in front of an
// engine of fakes wired as the programs wire it. With MVS_MONITOR_OUTSIDE=PORT in the
// environment the tests that need nothing of this process aim at the monitoring of a program
// on that port of 127.0.0.1 instead (the Windows program under Wine, in the windows stage).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
        if (const char* outside = std::getenv("MVS_MONITOR_OUTSIDE")) {
            port = static_cast<std::uint16_t>(std::stoi(outside));
            servedOutside = true;
        }
    }

    MonitorServer server;
    std::uint16_t port = 0;
    bool servedOutside = false;  ///< the port is another program's
};

}  // namespace mvs::test
