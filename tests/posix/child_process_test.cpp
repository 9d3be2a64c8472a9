#include "posix/child_process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "fakes/temp_dir.h"
#include "posix/pseudo_terminal.h"
#include "support/output_lines.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Stream = ChildProcess::Stream;

ChildProcess::Setup streams(Stream input, Stream output, Stream errors = Stream::Inherit) {
    ChildProcess::Setup setup;
    setup.input = input;
    setup.output = output;
    setup.errors = errors;
    return setup;
}

std::optional<int> waitForEnd(ChildProcess& child) {
    return child.waitForEnd(10s);
}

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
                       streams(Stream::Null, Stream::Pipe));
    test::OutputLines out(child.outputFd());
    EXPECT_TRUE(out.waitForEnd());
    EXPECT_THAT(out.lines(), ::testing::ElementsAre("first arg|second"));
    EXPECT_EQ(waitForEnd(child), 3);
}

TEST(ChildProcess, ASignalThatEndsTheChildCountsAs128Plus) {
    ChildProcess child(kShell, {"-c", "kill -USR1 $$"}, streams(Stream::Null, Stream::Inherit));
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
                       streams(Stream::Null, Stream::Pipe));
    test::OutputLines out(child.outputFd());
    const auto blocked = out.waitFor([](const std::string& l) { return l.starts_with("SigBlk"); });
    const auto ignored = out.waitFor([](const std::string& l) { return l.starts_with("SigIgn"); });
    ASSERT_TRUE(blocked && ignored);
    EXPECT_EQ(maskOf(*blocked), 0U) << *blocked;
    for (const int number : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) {
        EXPECT_EQ(maskOf(*ignored) & bit(number), 0U) << *ignored << " signal " << number;
    }
    EXPECT_EQ(waitForEnd(child), 0);

    ChildProcess sleeper("/bin/sleep", {"30"}, streams(Stream::Null, Stream::Inherit));
    EXPECT_EQ(::getpgid(sleeper.pid()), sleeper.pid());
    EXPECT_NE(::getpgid(sleeper.pid()), ::getpgrp());
}

TEST(ChildProcess, AProgramThatCannotRunIsAnErrorNamingIt) {
    const test::TempDir dir;
    test::writeFile(dir / "not-executable", "#!/bin/sh\n");
    for (const auto& program : {dir / "missing", dir / "not-executable"}) {
        try {
            ChildProcess child(program, {}, streams(Stream::Null, Stream::Pipe));
            ADD_FAILURE() << program << " was started";
        } catch (const std::system_error& error) {
            EXPECT_THAT(error.what(), HasSubstr("cannot run " + program.string()));
        }
    }
}

TEST(ChildProcess, StopEndsAChildBySigtermOrElseBySigkill) {
    ChildProcess polite("/bin/sleep", {"30"}, streams(Stream::Null, Stream::Inherit));
    EXPECT_EQ(polite.stop(), 128 + SIGTERM);

    ChildProcess stubborn(kShell, {"-c", R"(trap "" TERM; echo ready; exec sleep 30)"},
                          streams(Stream::Null, Stream::Pipe));
    test::OutputLines out(stubborn.outputFd());
    ASSERT_TRUE(out.waitFor([](const std::string& l) { return l == "ready"; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stubborn.stop(200ms), 128 + SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // Stopping again reports the same end.
    EXPECT_EQ(stubborn.stop(200ms), 128 + SIGKILL);
}

TEST(ChildProcess, WritesToTheChildsInputAndSurvivesAChildThatHasGone) {
    ChildProcess cat("/bin/cat", {}, streams(Stream::Pipe, Stream::Pipe));
    test::OutputLines out(cat.outputFd());
    EXPECT_TRUE(cat.writeInput("ack=3 F1001000hello\n"));
    EXPECT_TRUE(out.waitFor([](const std::string& l) { return l == "ack=3 F1001000hello"; }));
    cat.closeInput();
    EXPECT_EQ(waitForEnd(cat), 0);
    EXPECT_FALSE(cat.writeInput("late\n"));

    // A write into a pipe nobody reads raises SIGPIPE, which by default ends this process.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    ChildProcess gone("/bin/true", {}, streams(Stream::Pipe, Stream::Inherit));
    EXPECT_EQ(waitForEnd(gone), 0);
    EXPECT_FALSE(gone.writeInput("nobody reads this\n"));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    std::signal(SIGPIPE, previous);
}

TEST(ChildProcess, ANameWithoutASlashIsFoundOnPathAndGetsTheChangedEnvironment) {
    ChildProcess::Setup setup = streams(Stream::Null, Stream::Pipe);
    setup.environment = {{"GREETING", "hello"}, {"HOME", std::nullopt}};
    ChildProcess child("sh", {"-c", R"(echo "$GREETING|${HOME-unset}|${PATH:+path}")"}, setup);
    test::OutputLines out(child.outputFd());
    EXPECT_TRUE(out.waitForEnd());
    EXPECT_THAT(out.lines(), ::testing::ElementsAre("hello|unset|path"));
    EXPECT_EQ(waitForEnd(child), 0);
}

TEST(ChildProcess, StandardErrorHasAPipeOfItsOwnOrNoneAtAll) {
    ChildProcess child(kShell, {"-c", "echo out; echo err >&2; cat"},
                       streams(Stream::Null, Stream::Pipe, Stream::Pipe));
    test::OutputLines out(child.outputFd());
    test::OutputLines errors(child.errorFd());
    EXPECT_TRUE(out.waitForEnd());
    EXPECT_TRUE(errors.waitForEnd());
    EXPECT_THAT(out.lines(), ::testing::ElementsAre("out"));
    EXPECT_THAT(errors.lines(), ::testing::ElementsAre("err"));
    EXPECT_EQ(waitForEnd(child), 0) << "standard input is /dev/null: cat ends at once";

    const ChildProcess inherited(kShell, {"-c", "exit 0"}, streams(Stream::Null, Stream::Inherit));
    EXPECT_EQ(inherited.errorFd(), -1);
    EXPECT_EQ(inherited.outputFd(), -1);
}

TEST(ChildProcess, ATerminalBecomesAllThreeStandardStreams) {
    const PseudoTerminal terminal = openPseudoTerminal();
    ChildProcess::Setup setup;
    setup.terminal = terminal.slave.get();
    ChildProcess child(kShell, {"-c", "test -t 0 && test -t 1 && test -t 2 && echo tty"}, setup);
    EXPECT_EQ(waitForEnd(child), 0);
    std::array<char, 16> buffer{};
    const ssize_t got = ::read(terminal.master.get(), buffer.data(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "tty\r\n");
}

TEST(ChildProcess, AWaitForTheEndGivesUpAtItsDeadline) {
    ChildProcess sleeper("/bin/sleep", {"30"}, streams(Stream::Null, Stream::Inherit));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sleeper.waitForEnd(50ms), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    sleeper.signal(SIGKILL);
    EXPECT_EQ(waitForEnd(sleeper), 128 + SIGKILL);
}

TEST(ChildProcess, InputThatDoesNotFitWaitsForRoomUntilTheDeadline) {
    // A child that reads nothing: the pipe takes its capacity and no more.
    ChildProcess stalled(kShell, {"-c", "exec sleep 30"}, streams(Stream::Pipe, Stream::Inherit));
    const std::string megabyte(std::size_t{1} << 20U, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stalled.writeInput(megabyte, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    ChildProcess reader("/bin/cat", {}, streams(Stream::Pipe, Stream::Pipe));
    test::OutputLines out(reader.outputFd());
    std::string lines;
    for (int n = 0; n < 20'000; ++n) {
        lines += "0123456789\n";
    }
    // More than a pipe holds goes in while the child reads it.
    std::thread drain([&out] { out.waitForEnd(10s); });
    EXPECT_TRUE(reader.writeInput(lines, 10s));
    reader.closeInput();
    drain.join();
    EXPECT_EQ(out.lines().size(), 20'000U);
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
                const ChildProcess sleeper("/bin/sleep", {"30"},
                                           streams(Stream::Null, Stream::Inherit));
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
