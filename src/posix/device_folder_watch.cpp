#include "posix/device_folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace mvs {
namespace {

/// Made, moved in, or given another group or mode; the folder itself gone or moved.
constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

DeviceFolderWatch::DeviceFolderWatch() : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

void DeviceFolderWatch::watch(const std::filesystem::path& device) {
    std::error_code error;
    device_ = std::filesystem::absolute(device, error);
    if (error) {
        device_ = device;
    }
    watchNearestFolder();
}

void DeviceFolderWatch::stop() {
    if (watched_ >= 0) {
        ::inotify_rm_watch(inotify_.get(), watched_);
        watched_ = -1;
    }
    device_.clear();
}

void DeviceFolderWatch::watchNearestFolder() {
    if (watched_ >= 0) {
        ::inotify_rm_watch(inotify_.get(), watched_);
        watched_ = -1;
    }
    if (!inotify_.valid() || device_.empty()) {
        return;
    }
    std::filesystem::path folder = device_.parent_path();
    std::filesystem::path name = device_.filename();
    std::error_code error;
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path()) {
        name = folder.filename();
        folder = folder.parent_path();
    }
    awaitedName_ = name.string();
    awaitingDevice_ = folder == device_.parent_path();
    // A folder this user may not read is not watched: the fallback tries find the device.
    watched_ = ::inotify_add_watch(inotify_.get(), folder.c_str(), kWatchedEvents);
}

bool DeviceFolderWatch::takeEvents() {
    if (!inotify_.valid()) {
        return false;
    }
    bool arrived = false;
    bool watchAgain = false;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    while (true) {
        const ssize_t got = ::read(inotify_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // nothing more waits (EAGAIN), or the descriptor failed: silent either way
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0U) {
                arrived = true;
                watchAgain = true;
                continue;
            }
            if (event.wd != watched_ || watched_ < 0) {
                continue;  // a watch removed before its last events were read
            }
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0U) {
                watchAgain = true;  // the folder went: watch the one above
                continue;
            }
            if (event.len > 0 && awaitedName_ == name) {
                arrived = true;
                watchAgain = watchAgain || !awaitingDevice_;
            }
        }
    }
    if (watchAgain && !device_.empty()) {
        watchNearestFolder();
    }
    return arrived;
}

}  // namespace mvs
