#include "posix/signal_descriptor.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mvs {
namespace {

sigset_t setOf(std::initializer_list<int> numbers) {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : numbers) {
        sigaddset(&set, number);
    }
    return set;
}

}  // namespace

void blockSignalDelivery(std::initializer_list<int> numbers) {
    const sigset_t set = setOf(numbers);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot block signals");
    }
}

SignalDescriptor::SignalDescriptor(std::initializer_list<int> numbers) {
    const sigset_t set = setOf(numbers);
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, &previousMask_); error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot block signals");
    }
    fd_.reset(::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!fd_.valid()) {
        const int error = errno;
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        throw std::system_error(error, std::generic_category(), "signalfd");
    }
}

SignalDescriptor::~SignalDescriptor() {
    while (next()) {
    }
    fd_.reset();
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

std::optional<int> SignalDescriptor::next() {
    signalfd_siginfo info{};
    ssize_t got = 0;
    do {
        got = ::read(fd_.get(), &info, sizeof info);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof info)) {
        return std::nullopt;
    }
    return static_cast<int>(info.ssi_signo);
}

std::vector<int> SignalDescriptor::takeAll() {
    std::vector<int> arrived;
    while (const auto number = next()) {
        arrived.push_back(*number);
    }
    return arrived;
}

}  // namespace mvs
