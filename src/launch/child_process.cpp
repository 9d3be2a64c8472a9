#include "launch/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <system_error>

namespace mvs {
namespace {

std::system_error systemError(const std::string& what) {
    return {errno, std::generic_category(), what};
}

std::array<UniqueFd, 2> makePipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw systemError("pipe2");
    }
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

/// Exit status as a shell reports it.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

/// What the child needs after fork, all prepared before it, since only async-signal-safe calls
/// may run between fork and exec.
struct ChildSetup {
    pid_t parent;
    const char* program;
    char* const* argv;
    int input;        ///< becomes standard input
    int output;       ///< becomes standard output; -1 to keep ours
    int errorReport;  ///< the child writes errno here when it cannot exec
};

/// Makes `fd` the descriptor `target`, open across exec.
bool moveTo(int fd, int target) {
    if (fd == target) {
        return ::fcntl(fd, F_SETFD, 0) == 0;
    }
    return ::dup2(fd, target) == target;
}

[[noreturn]] void reportAndExit(int errorReport) {
    const int number = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorReport, &number, sizeof number);
    ::_exit(127);
}

[[noreturn]] void runChild(const ChildSetup& setup) {
    // Ends with the parent; a parent that died before this call would never send it.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != setup.parent) {
        ::_exit(127);
    }
    ::setpgid(0, 0);
    // Blocked and ignored signals survive exec: give the program the defaults it expects.
    for (const int number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1}) {
        ::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!moveTo(setup.input, STDIN_FILENO) ||
        (setup.output >= 0 && !moveTo(setup.output, STDOUT_FILENO))) {
        reportAndExit(setup.errorReport);
    }
    ::execv(setup.program, setup.argv);
    reportAndExit(setup.errorReport);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, Input input, Output output) {
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    UniqueFd childInput(-1);
    if (input == Input::Pipe) {
        auto ends = makePipe();
        childInput = std::move(ends[0]);
        input_ = std::move(ends[1]);
        ::fcntl(input_.get(), F_SETFL, O_NONBLOCK);
    } else {
        childInput = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!childInput.valid()) {
            throw systemError("/dev/null");
        }
    }
    UniqueFd childOutput(-1);
    if (output == Output::Pipe) {
        auto ends = makePipe();
        output_ = std::move(ends[0]);
        childOutput = std::move(ends[1]);
        ::fcntl(output_.get(), F_SETFL, O_NONBLOCK);
    }
    auto errorReport = makePipe();

    const ChildSetup setup{::getpid(),       texts.front().c_str(), argv.data(),
                           childInput.get(), childOutput.get(),     errorReport[1].get()};
    pid_ = ::fork();
    if (pid_ < 0) {
        throw systemError("fork");
    }
    if (pid_ == 0) {
        runChild(setup);
    }
    // Also here, so the group exists whichever of the two runs first.
    ::setpgid(pid_, pid_);
    errorReport[1].close();
    int number = 0;
    ssize_t got = 0;
    do {
        got = ::read(errorReport[0].get(), &number, sizeof number);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof number)) {
        int waitStatus = 0;
        ::waitpid(pid_, &waitStatus, 0);
        status_ = statusOf(waitStatus);
        throw std::system_error(number, std::generic_category(), "cannot run " + program.string());
    }
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        stop();
    }
}

bool ChildProcess::writeInput(std::string_view text) {
    if (!input_.valid()) {
        return false;
    }
    // A child that has ended must not take this process down with SIGPIPE: the signal is held
    // back for the write and taken off again if the write raised it.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t put = ::write(input_.get(), text.data(), text.size());
    if (put < 0 && errno == EPIPE) {
        const timespec noWait{};
        ::sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return put == static_cast<ssize_t>(text.size());
}

void ChildProcess::signal(int number) const {
    if (!status_) {
        ::kill(pid_, number);
    }
}

std::optional<int> ChildProcess::ended() {
    if (!status_) {
        int waitStatus = 0;
        if (::waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
            status_ = statusOf(waitStatus);
        }
    }
    return status_;
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (ended()) {
        return *status_;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        ::poll(nullptr, 0, 10);
    }
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int waitStatus = 0;
        ::waitpid(pid_, &waitStatus, 0);
        status_ = statusOf(waitStatus);
    }
    return *status_;
}

}  // namespace mvs
