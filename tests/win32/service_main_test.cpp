/*
 * Checks how a stop request from the service manager reaches the program. The session remembers a
 * request that comes before a handler is set, and runs the handler once however many requests
 * follow. ServiceStop ties the session to a message loop, so that a request made on another thread
 * ends the loop.
 */
#include "win32/service_main.h"

#include <gtest/gtest.h>

#include <thread>

namespace mvs {
namespace {

TEST(ServiceSessionTest, AStopRunsItsHandlerOnceEvenWhenItCameFirst) {
    ServiceSession session;
    int stops = 0;
    session.requestStop();
    EXPECT_EQ(stops, 0);
    session.setStopHandler([&stops] { ++stops; });
    EXPECT_EQ(stops, 1) << "a stop before the gateway ran stops it as soon as it runs";
    session.requestStop();
    EXPECT_EQ(stops, 1) << "a shut-down after a stop does not stop it twice";
}

TEST(ServiceSessionTest, AStopAfterTheHandlerWasClearedRunsNothing) {
    ServiceSession session;
    int stops = 0;
    session.setStopHandler([&stops] { ++stops; });
    // An empty function clears the handler, so a late stop cannot call into something already
    // gone.
    session.setStopHandler({});
    session.requestStop();
    EXPECT_EQ(stops, 0);
}

TEST(ServiceSessionTest, AStopReachesTheLoopAndEndsIt) {
    MessageLoop loop;
    ServiceSession session;
    bool stopped = false;
    {
        const ServiceStop stop(session, loop, [&stopped, &loop] {
            stopped = true;
            loop.quit(7);
        });
        // The manager's control arrives on its own thread.
        std::thread manager([&session] { session.requestStop(); });
        // The 7 comes from the handler alone, so this result shows that the request crossed from
        // the other thread.
        EXPECT_EQ(loop.run(), 7);
        manager.join();
    }
    EXPECT_TRUE(stopped);
}

TEST(ServiceSessionTest, AProgramNotStartedByTheManagerRunsNoService) {
    bool ran = false;
    // No value means that no service ran, which a caller can tell from a service that ended with
    // code 0.
    EXPECT_EQ(runAsService(L"mvsource",
                           [&ran](ServiceSession& /*session*/) {
                               ran = true;
                               return 0;
                           }),
              std::nullopt);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace mvs
