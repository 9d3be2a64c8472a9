#pragma once
// The kernel's news of a device path coming back, through inotify: the folder that holds the
// path (/dev, /dev/serial/by-id) is watched for the name being made, moved in or changed (udev
// sets a new node's group and mode after making it), and while that folder is missing (udev
// removes /dev/serial/by-id with the last adapter), the nearest folder above it that exists is
// watched for the next folder on the way. The event loop watches the descriptor for reading.

#include <filesystem>
#include <string>

#include "posix/unique_fd.h"

namespace mvs {

class DeviceFolderWatch {
public:
    /// A watch of nothing yet. Without inotify (no descriptors left) it stays silent, and
    /// descriptor() is -1.
    DeviceFolderWatch();

    /// The descriptor to watch for reading; -1 when there is none.
    [[nodiscard]] int descriptor() const { return inotify_.get(); }

    /// Watches for `device` to appear, instead of anything watched before. A folder that may
    /// not be watched leaves the watch silent.
    void watch(const std::filesystem::path& device);
    /// Watches nothing.
    void stop();

    /// Reads every event waiting. True when one may mean that the device came: its name made,
    /// moved in or changed, a folder on its way made, or events lost to a full queue.
    [[nodiscard]] bool takeEvents();

private:
    /// Watches the deepest folder of the device's path that exists now.
    void watchNearestFolder();

    UniqueFd inotify_;
    int watched_ = -1;  ///< the inotify watch of the folder, -1 for none
    std::filesystem::path device_;
    std::string awaitedName_;      ///< the name in the watched folder that is news
    bool awaitingDevice_ = false;  ///< the name is the device's own, not a folder's on its way
};

}  // namespace mvs
