#include "posix/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "posix/pipe.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace mvs {
namespace {

/// Exit status as a shell reports it.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

/// The file a program name stands for: itself when it holds a slash, else the first executable
/// of that name on PATH (the name itself when there is none, for exec to report).
std::filesystem::path findProgram(const std::filesystem::path& program) {
    const std::string name = program.string();
    if (name.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return program;
}

/// This process's environment with the changes applied, as "NAME=value" texts.
std::vector<std::string> childEnvironment(const ChildProcess::Setup& setup) {
    std::vector<std::string> texts;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        bool changed = false;
        for (const auto& change : setup.environment) {
            changed = changed || change.first == name;
        }
        if (!changed) {
            texts.emplace_back(text);
        }
    }
    for (const auto& [name, value] : setup.environment) {
        if (value) {
            texts.push_back(name + "=" + *value);
        }
    }
    return texts;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

/// What the child needs after fork, all prepared before it, since only async-signal-safe calls
/// may run between fork and exec.
struct ChildSetup {
    pid_t parent;
    const char* program;
    char* const* argv;
    char* const* envp;
    std::array<int, 3> streams;  ///< become standard input, output and error; -1 keeps ours
    int errorReport;             ///< the child writes errno here when it cannot exec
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
    for (int target = 0; target < static_cast<int>(setup.streams.size()); ++target) {
        const int fd = setup.streams.at(static_cast<std::size_t>(target));
        if (fd >= 0 && !moveTo(fd, target)) {
            reportAndExit(setup.errorReport);
        }
    }
    ::execve(setup.program, setup.argv, setup.envp);
    reportAndExit(setup.errorReport);
}

/// The child's end of one standard stream; `ours` receives this process's end of a pipe.
UniqueFd childEnd(ChildProcess::Stream stream, bool childReads, UniqueFd& ours) {
    switch (stream) {
        case ChildProcess::Stream::Inherit:
            return {};
        case ChildProcess::Stream::Null: {
            UniqueFd null(::open("/dev/null", (childReads ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
            if (!null.valid()) {
                throw std::system_error(errno, std::generic_category(), "/dev/null");
            }
            return null;
        }
        case ChildProcess::Stream::Pipe: {
            PipeEnds ends = makePipe();
            ours = std::move(childReads ? ends.writeEnd : ends.readEnd);
            makeNonBlocking(ours.get());
            return std::move(childReads ? ends.readEnd : ends.writeEnd);
        }
    }
    return {};
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const Setup& setup) {
    const std::filesystem::path file = findProgram(program);
    std::vector<std::string> texts{program.string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointersTo(texts);
    std::vector<std::string> environment = childEnvironment(setup);
    const std::vector<char*> envp = pointersTo(environment);

    std::array<UniqueFd, 3> childStreams;
    if (setup.terminal < 0) {
        childStreams[0] = childEnd(setup.input, true, input_);
        childStreams[1] = childEnd(setup.output, false, output_);
        childStreams[2] = childEnd(setup.errors, false, errors_);
    }
    std::array<int, 3> streams{};
    for (std::size_t i = 0; i < streams.size(); ++i) {
        streams.at(i) = setup.terminal >= 0 ? setup.terminal : childStreams.at(i).get();
    }
    PipeEnds errorReport = makePipe();

    const ChildSetup childSetup{::getpid(),  file.c_str(), argv.data(),
                                envp.data(), streams,      errorReport.writeEnd.get()};
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid_ == 0) {
        runChild(childSetup);
    }
    // Also here, so the group exists whichever of the two runs first.
    ::setpgid(pid_, pid_);
    errorReport.writeEnd.reset();
    int number = 0;
    ssize_t got = 0;
    do {
        got = ::read(errorReport.readEnd.get(), &number, sizeof number);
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

bool ChildProcess::writeInput(std::string_view text, std::chrono::milliseconds timeout) {
    return input_.valid() && writeWithin(input_.get(), text, timeout) == text.size();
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

std::optional<int> ChildProcess::waitForEnd(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        ::poll(nullptr, 0, 5);
    }
    return ended();
}

int ChildProcess::stop(std::chrono::milliseconds grace) {
    if (ended()) {
        return *status_;
    }
    ::kill(pid_, SIGTERM);
    if (!waitForEnd(grace)) {
        ::kill(pid_, SIGKILL);
        int waitStatus = 0;
        ::waitpid(pid_, &waitStatus, 0);
        status_ = statusOf(waitStatus);
    }
    return *status_;
}

}  // namespace mvs
