#include "launch/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

#include "app/child_output.h"
#include "fakes/temp_dir.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Input = ChildProcess::Input;
using Output = ChildProcess::Output;
using test::waitForEnd;

const std::filesystem::path kShell = "/bin/sh";

/// A hexadecimal signal mask line of /proc/PID/status ("SigBlk:\t0000000000010002").
std::uint64_t maskOf(const std::string& line) {
    return std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
}

std::uint64_t bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

TEST(ChildProcess, RunsTheProgramWithItsArgumentsAndGivesItsExitStatus) {
    ChildProcess child(kShell, {"-c", R"(echo "$0|$1"; exit 3)", "first arg", "second"},
                       Input::Null, Output::Pipe);
    test::OutputLines out(child.outputFd());
    EXPECT_TRUE(out.waitForEnd());
    EXPECT_THAT(out.lines(), ::testing::ElementsAre("first arg|second"));
    EXPECT_EQ(waitForEnd(child), 3);
}

TEST(ChildProcess, ASignalThatEndsTheChildCountsAs128Plus) {
    ChildProcess child(kShell, {"-c", "kill -USR1 $$"}, Input::Null, Output::Inherit);
    EXPECT_EQ(waitForEnd(child), 128 + SIGUSR1);
}

/// Blocks and ignores signals as the demo does, for the lifetime of the object.
class SignalsAsTheDemoHasThem {
public:
    SignalsAsTheDemoHasThem() {
        sigset_t set;
        sigemptyset(&set);
        for (const int number : {SIGINT, SIGTERM, SIGCHLD}) {
            sigaddset(&set, number);
        }
        ::pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
        previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
        previousHangUp_ = std::signal(SIGHUP, SIG_IGN);
    }
    SignalsAsTheDemoHasThem(const SignalsAsTheDemoHasThem&) = delete;
    SignalsAsTheDemoHasThem& operator=(const SignalsAsTheDemoHasThem&) = delete;
    ~SignalsAsTheDemoHasThem() {
        std::signal(SIGHUP, previousHangUp_);
        std::signal(SIGPIPE, previousPipe_);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }

private:
    sigset_t previousMask_{};
    void (*previousPipe_)(int) = nullptr;
    void (*previousHangUp_)(int) = nullptr;
};

TEST(ChildProcess, StartsWithNothingBlockedNoStopSignalIgnoredInAGroupOfItsOwn) {
    const SignalsAsTheDemoHasThem demoSignals;
    ChildProcess child(kShell, {"-c", R"sh(exec grep -E "^Sig(Blk|Ign)" /proc/self/status)sh"},
                       Input::Null, Output::Pipe);
    test::OutputLines out(child.outputFd());
    const auto blocked = out.waitFor([](const std::string& l) { return l.starts_with("SigBlk"); });
    const auto ignored = out.waitFor([](const std::string& l) { return l.starts_with("SigIgn"); });
    ASSERT_TRUE(blocked && ignored);
    EXPECT_EQ(maskOf(*blocked), 0U) << *blocked;
    for (const int number : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) {
        EXPECT_EQ(maskOf(*ignored) & bit(number), 0U) << *ignored << " signal " << number;
    }
    EXPECT_EQ(waitForEnd(child), 0);

    ChildProcess sleeper("/bin/sleep", {"30"}, Input::Null, Output::Inherit);
    EXPECT_EQ(::getpgid(sleeper.pid()), sleeper.pid());
    EXPECT_NE(::getpgid(sleeper.pid()), ::getpgrp());
}

TEST(ChildProcess, AProgramThatCannotRunIsAnErrorNamingIt) {
    const test::TempDir dir;
    test::writeFile(dir / "not-executable", "#!/bin/sh\n");
    for (const auto& program : {dir / "missing", dir / "not-executable"}) {
        try {
            ChildProcess child(program, {}, Input::Null, Output::Pipe);
            ADD_FAILURE() << program << " was started";
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("cannot run " + program.string()));
        }
    }
}

TEST(ChildProcess, StopEndsAChildBySigtermOrElseBySigkill) {
    ChildProcess polite("/bin/sleep", {"30"}, Input::Null, Output::Inherit);
    EXPECT_EQ(polite.stop(), 128 + SIGTERM);

    ChildProcess stubborn(kShell, {"-c", R"(trap "" TERM; echo ready; exec sleep 30)"}, Input::Null,
                          Output::Pipe);
    test::OutputLines out(stubborn.outputFd());
    ASSERT_TRUE(out.waitFor([](const std::string& l) { return l == "ready"; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stubborn.stop(200ms), 128 + SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Stopping again reports the same end.
    EXPECT_EQ(stubborn.stop(200ms), 128 + SIGKILL);
}

TEST(ChildProcess, WritesToTheChildsInputAndSurvivesAChildThatHasGone) {
    ChildProcess cat("/bin/cat", {}, Input::Pipe, Output::Pipe);
    test::OutputLines out(cat.outputFd());
    EXPECT_TRUE(cat.writeInput("ack=3 F1001000hello\n"));
    EXPECT_TRUE(out.waitFor([](const std::string& l) { return l == "ack=3 F1001000hello"; }));
    cat.closeInput();
    EXPECT_EQ(waitForEnd(cat), 0);
    EXPECT_FALSE(cat.writeInput("late\n"));

    // A write into a pipe nobody reads raises SIGPIPE, which by default ends this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    ChildProcess gone("/bin/true", {}, Input::Pipe, Output::Inherit);
    EXPECT_EQ(waitForEnd(gone), 0);
    EXPECT_FALSE(gone.writeInput("nobody reads this\n"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    std::signal(SIGPIPE, previous);
}

TEST(ChildProcess, AChildEndsWhenTheProcessThatStartedItDies) {
    // A helper process adopts orphans (as init would) so the test can see how the child ended:
    // its child starts a sleeper, says its pid and dies without stopping it.
    const pid_t helper = ::fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::array<int, 2> pidPipe{};
        if (::pipe(pidPipe.data()) != 0) {
            ::_exit(10);
        }
        const pid_t starter = ::fork();
        if (starter == 0) {
            try {
                const ChildProcess sleeper("/bin/sleep", {"30"}, Input::Null, Output::Inherit);
                const pid_t pid = sleeper.pid();
                [[maybe_unused]] const ssize_t put = ::write(pidPipe[1], &pid, sizeof pid);
                ::_exit(0);  // no destructor runs: only the parent's death can end the sleeper
            } catch (...) {
                ::_exit(14);
            }
        }
        pid_t sleeperPid = 0;
        if (::read(pidPipe[0], &sleeperPid, sizeof sleeperPid) != sizeof sleeperPid) {
            ::_exit(11);
        }
        int status = 0;
        ::waitpid(starter, &status, 0);
        // Adopted by this helper; it must end by itself well before its 30 s.
        alarm(10);
        if (::waitpid(sleeperPid, &status, 0) != sleeperPid) {
            ::_exit(12);
        }
        ::_exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status)) << "the helper was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10-12, 14: helper failure; 13: the child did not get SIGTERM";
}

}  // namespace
}  // namespace mvs
