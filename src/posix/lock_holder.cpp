#include "posix/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace mvs {
namespace {

std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

template <typename Number>
std::optional<Number> numberIn(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<pid_t> lockHolderIn(std::string_view locks, unsigned major, unsigned minor,
                                  ino_t inode) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:02:56789 0 EOF"; a waiter's line has "->" after the
    // number, and its device is MAJOR:MINOR in hexadecimal.
    while (!locks.empty()) {
        const std::size_t end = std::min(locks.find('\n'), locks.size());
        const std::vector<std::string_view> words = wordsOf(locks.substr(0, end));
        locks.remove_prefix(std::min(end + 1, locks.size()));
        if (words.size() < 6 || words[1] == "->") {
            continue;
        }
        const std::string_view file = words[5];
        const std::size_t first = file.find(':');
        const std::size_t second = file.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) {
            continue;
        }
        const auto fileMajor = numberIn<unsigned>(file.substr(0, first), 16);
        const auto fileMinor = numberIn<unsigned>(file.substr(first + 1, second - first - 1), 16);
        const auto fileInode = numberIn<ino_t>(file.substr(second + 1));
        const auto pid = numberIn<pid_t>(words[4]);
        if (fileMajor == major && fileMinor == minor && fileInode == inode && pid && *pid > 0) {
            return pid;
        }
    }
    return std::nullopt;
}

std::optional<std::string> lockHolderOf(int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return std::nullopt;
    }
    const auto pid = lockHolderIn(readWhole("/proc/locks"), ::major(file.st_dev),
                                  ::minor(file.st_dev), file.st_ino);
    if (!pid) {
        return std::nullopt;
    }
    // The program's name as it was started (its first argument's last part): the kernel's own
    // name for it is cut to 15 characters ("mvsource-headle").
    const std::string arguments = readWhole("/proc/" + std::to_string(*pid) + "/cmdline");
    const std::string first = arguments.substr(0, arguments.find('\0'));
    const std::string name = first.substr(first.rfind('/') + 1);
    const std::string process = "process " + std::to_string(*pid);
    return name.empty() ? process : name + " (" + process + ")";
}

}  // namespace mvs
