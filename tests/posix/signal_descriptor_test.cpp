#include "posix/signal_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace mvs {
namespace {

bool blocked(int number) {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, number) == 1;
}

TEST(SignalDescriptor, ReadsTheSignalsThatCameInOrderInsteadOfDeliveringThem) {
    ASSERT_FALSE(blocked(SIGUSR1));
    {
        SignalDescriptor signals{SIGUSR1, SIGUSR2};
        EXPECT_TRUE(blocked(SIGUSR1));
        EXPECT_EQ(signals.next(), std::nullopt);

        ::raise(SIGUSR2);
        pollfd readable{signals.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 5000), 1) << "a waiting signal wakes a poll loop";
        EXPECT_EQ(signals.next(), SIGUSR2);
        EXPECT_EQ(signals.next(), std::nullopt);

        ::raise(SIGUSR1);
        ::raise(SIGUSR2);
        EXPECT_THAT(signals.takeAll(), ::testing::ElementsAre(SIGUSR1, SIGUSR2));
        EXPECT_TRUE(signals.takeAll().empty());

        // Left unread: dropped when the descriptor goes, not delivered (which would end us).
        ::raise(SIGUSR1);
    }
    EXPECT_FALSE(blocked(SIGUSR1)) << "the mask found at the start is back";
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGUSR1), 0);
}

TEST(SignalDescriptor, SignalsBlockedBeforehandStayBlocked) {
    blockSignalDelivery({SIGUSR2});
    { const SignalDescriptor signals{SIGUSR2}; }
    EXPECT_TRUE(blocked(SIGUSR2));
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGUSR2);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace
}  // namespace mvs
