#pragma once
#include <string>

#include "core/monitor/gateway_monitor.h"
#include "core/monitor/monitored_view.h"
#include "fakes/fake_clock.h"
#include "fakes/gateway_rig.h"
#include "fakes/recording_view.h"

namespace mvs::test {

/// The engine on fakes with monitoring wired as the programs wire it: the monitor counts what
/// the engine tells it, keeps the log's lines and sees the panels through a MonitoredView. The
/// monitor has a clock of its own, so a test moves the times it shows apart from the engine's.
struct MonitoredRig {
    explicit MonitoredRig(const Settings& settings)
        : rig(settings, monitoredView, view, PortRecovery::ByInit, monitor) {
        rig.log.addSink(monitor);
    }

    /// The defaults with the primary server's password set.
    static Settings withPassword(const std::string& password) {
        Settings settings = Settings::defaults();
        settings.serverPassword[0] = password;
        return settings;
    }

    FakeClock monitorClock;
    GatewayMonitor monitor{monitorClock};
    RecordingView view;
    MonitoredView monitoredView{view, monitor};
    GatewayRig rig;
};

}  // namespace mvs::test
