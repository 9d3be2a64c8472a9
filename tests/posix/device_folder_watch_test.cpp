// The inotify watch of a device's folder: what is news of the device and what is not, and the
// folders on its way that come and go with the adapters (udev removes /dev/serial/by-id with
// the last one). The kernel queues an event while the call that makes it runs, so each step's
// news is there to read as soon as the step is done.

#include "posix/device_folder_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"

namespace mvs {
namespace {

namespace fs = std::filesystem;

struct WatchStep {
    const char* what;
    std::function<void(const fs::path& dir)> act;
    bool news;
};

struct WatchCase {
    const char* name;
    fs::path device;  ///< under the test's folder
    std::function<void(const fs::path& dir)> before;
    std::vector<WatchStep> steps;
};

void touch(const fs::path& file) {
    test::writeFile(file, "");
}

TEST(DeviceFolderWatchTest, NewsOfTheDeviceAndOfTheFoldersOnItsWay) {
    const std::vector<WatchCase> cases{
        {"a link made at the path",
         "usb-radio",
         {},
         {{"another name made", [](const fs::path& d) { touch(d / "ttyS9"); }, false},
          {"the link made",
           [](const fs::path& d) { fs::create_symlink(d / "ttyS9", d / "usb-radio"); }, true}}},
        {"a node moved in and its mode changed",
         "ttyUSB0",
         [](const fs::path& d) { touch(d / "new"); },
         {{"moved in", [](const fs::path& d) { fs::rename(d / "new", d / "ttyUSB0"); }, true},
          {"mode changed", [](const fs::path& d) { ::chmod((d / "ttyUSB0").c_str(), 0660); }, true},
          {"removed", [](const fs::path& d) { fs::remove(d / "ttyUSB0"); }, false}}},
        {"the folders on the way made one by one",
         "serial/by-id/usb-radio",
         {},
         {{"another folder", [](const fs::path& d) { fs::create_directory(d / "net"); }, false},
          {"serial", [](const fs::path& d) { fs::create_directory(d / "serial"); }, true},
          {"serial/by-id", [](const fs::path& d) { fs::create_directory(d / "serial/by-id"); },
           true},
          {"another name in by-id", [](const fs::path& d) { touch(d / "serial/by-id/x"); }, false},
          {"the device", [](const fs::path& d) { touch(d / "serial/by-id/usb-radio"); }, true}}},
        {"the folder removed with the last adapter and made again",
         "by-id/usb-radio",
         [](const fs::path& d) { fs::create_directory(d / "by-id"); },
         {{"by-id removed", [](const fs::path& d) { fs::remove(d / "by-id"); }, false},
          {"by-id made", [](const fs::path& d) { fs::create_directory(d / "by-id"); }, true},
          {"the device", [](const fs::path& d) { touch(d / "by-id/usb-radio"); }, true}}},
    };
    for (const WatchCase& each : cases) {
        SCOPED_TRACE(each.name);
        const test::TempDir dir;
        if (each.before) {
            each.before(dir.path());
        }
        DeviceFolderWatch watch;
        ASSERT_GE(watch.descriptor(), 0);
        watch.watch(dir.path() / each.device);
        for (const WatchStep& step : each.steps) {
            SCOPED_TRACE(step.what);
            step.act(dir.path());
            EXPECT_EQ(watch.takeEvents(), step.news);
        }
    }
}

TEST(DeviceFolderWatchTest, AStoppedWatchBringsNoNews) {
    const test::TempDir dir;
    DeviceFolderWatch watch;
    watch.watch(dir / "ttyUSB0");
    watch.stop();
    touch(dir / "ttyUSB0");
    EXPECT_FALSE(watch.takeEvents());

    // Watched again, for another path: only that one is news.
    watch.watch(dir / "ttyUSB1");
    fs::remove(dir / "ttyUSB0");
    touch(dir / "ttyUSB0");
    EXPECT_FALSE(watch.takeEvents());
    touch(dir / "ttyUSB1");
    EXPECT_TRUE(watch.takeEvents());
}

}  // namespace
}  // namespace mvs
