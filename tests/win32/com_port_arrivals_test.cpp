// The system's news of COM ports on the loop's window and from the service manager: a COM port's
// arrival reaches the engine's handler while the watch is on, other news never does.

#include "win32/com_port_arrivals.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "win32/loop_rig.h"
#include "win32/service_main.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::LoopRig;

DEV_BROADCAST_DEVICEINTERFACE_W interfaceOf(const GUID& deviceClass) {
    DEV_BROADCAST_DEVICEINTERFACE_W device{};
    device.dbcc_size = sizeof device;
    device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device.dbcc_classguid = deviceClass;
    return device;
}

TEST(ComPortArrivalsTest, OnlyAComPortsArrivalIsNews) {
    const DEV_BROADCAST_DEVICEINTERFACE_W comPort = interfaceOf(comPortInterfaceClass());
    GUID another = comPortInterfaceClass();
    another.Data1 ^= 1U;
    const DEV_BROADCAST_DEVICEINTERFACE_W otherClass = interfaceOf(another);
    DEV_BROADCAST_HDR volume{};
    volume.dbch_size = sizeof volume;
    volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
    struct Case {
        const char* name;
        WPARAM event;
        const void* data;
        bool news;
    };
    const std::vector<Case> cases{
        {"a COM port arrived", DBT_DEVICEARRIVAL, &comPort, true},
        {"a COM port removed", DBT_DEVICEREMOVECOMPLETE, &comPort, false},
        {"another class arrived", DBT_DEVICEARRIVAL, &otherClass, false},
        {"a volume arrived", DBT_DEVICEARRIVAL, &volume, false},
        {"an arrival without its data", DBT_DEVICEARRIVAL, nullptr, false},
        {"the devices changed", DBT_DEVNODES_CHANGED, nullptr, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(announcesComPortArrival(each.event, each.data), each.news);
    }
}

TEST(ComPortArrivalsTest, TheNewsPostedToTheLoopsWindowReachesTheHandlerWhileWatched) {
    LoopRig rig;
    ComPortArrivals arrivals(rig.loop);
    int arrived = 0;
    arrivals.setArrivalHandler([&] {
        ++arrived;
        rig.loop.quit();
    });
    // As the system delivers it: a message of the loop's window, taken by the running loop.
    DEV_BROADCAST_DEVICEINTERFACE_W comPort = interfaceOf(comPortInterfaceClass());
    const auto postArrival = [&] {
        rig.loop.post([&] {
            ::SendMessageW(rig.loop.window(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                           reinterpret_cast<LPARAM>(&comPort));
        });
    };

    arrivals.watch("COM4");
    postArrival();
    EXPECT_TRUE(rig.runFor(5s));
    EXPECT_EQ(arrived, 1);

    // Stopped (the port is open again): the news goes by.
    arrivals.stop();
    postArrival();
    rig.loop.post([&] { rig.loop.quit(); });
    EXPECT_TRUE(rig.runFor(5s));
    EXPECT_EQ(arrived, 1);
}

TEST(ComPortArrivalsTest, TheServicesDeviceEventReachesTheSameHandlerOnTheLoopsThread) {
    LoopRig rig;
    ServiceSession session;
    ComPortArrivals arrivals(rig.loop);
    const DWORD loopThread = ::GetCurrentThreadId();
    DWORD handledOn = 0;
    arrivals.setArrivalHandler([&] {
        handledOn = ::GetCurrentThreadId();
        rig.loop.quit();
    });
    arrivals.watch("COM4");
    const ServiceDeviceEvents events(session, rig.loop);

    // The manager's controls come on its own thread; a removal first, which is no news.
    DEV_BROADCAST_DEVICEINTERFACE_W comPort = interfaceOf(comPortInterfaceClass());
    std::thread manager([&] {
        session.deviceEvent(DBT_DEVICEREMOVECOMPLETE, &comPort);
        session.deviceEvent(DBT_DEVICEARRIVAL, &comPort);
    });
    EXPECT_TRUE(rig.runFor(5s));
    manager.join();
    EXPECT_EQ(handledOn, loopThread);
}

}  // namespace
}  // namespace mvs
