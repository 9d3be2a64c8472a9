#include "core/server/delivered_socket_state.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

TEST(DeliveredSocketStateTest, AConnectShowsOnlyWhenItsEventIsDelivered) {
    DeliveredSocketState shown;
    EXPECT_EQ(shown.shown(kSocketConnecting), kSocketConnecting);
    shown.queued();
    EXPECT_EQ(shown.shown(kSocketConnected), kSocketConnecting);
    shown.delivered(kSocketConnected);
    EXPECT_EQ(shown.shown(kSocketConnected), kSocketConnected);
}

TEST(DeliveredSocketStateTest, AnEndQueuedAfterADeliveredConnectStillReadsConnected) {
    DeliveredSocketState shown;
    shown.queued();
    shown.delivered(kSocketConnected);
    shown.queued();
    EXPECT_EQ(shown.shown(kSocketError), kSocketConnected);
    shown.delivered(kSocketError);
    EXPECT_EQ(shown.shown(kSocketError), kSocketError);
}

TEST(DeliveredSocketStateTest, AConnectAndACloseQueuedTogetherShowOneAtATime) {
    DeliveredSocketState shown;
    shown.queued();  // the connect
    shown.queued();  // the peer's close right behind it
    EXPECT_EQ(shown.shown(kSocketPeerClosing), kSocketConnecting);
    shown.delivered(kSocketConnected);
    EXPECT_EQ(shown.shown(kSocketPeerClosing), kSocketConnected);
    shown.delivered(kSocketPeerClosing);
    EXPECT_EQ(shown.shown(kSocketPeerClosing), kSocketPeerClosing);
}

TEST(DeliveredSocketStateTest, TheEnginesOwnCloseForgetsWhatWasQueuedAndDelivered) {
    DeliveredSocketState shown;
    shown.queued();
    shown.delivered(kSocketConnected);
    shown.queued();
    shown.reset();
    EXPECT_EQ(shown.shown(kSocketClosed), kSocketClosed);
    shown.queued();  // a failed attempt of the next connection
    EXPECT_EQ(shown.shown(kSocketError), kSocketConnecting);
}

}  // namespace
}  // namespace mvs
