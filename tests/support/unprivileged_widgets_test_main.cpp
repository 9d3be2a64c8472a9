// Window tests of what an ordinary user meets: started as root, the program becomes "nobody"
// before anything else, because root writes where the file modes say no one may. Before it
// leaves, it makes the one thing only root can: a settings file of another owner that "nobody"
// may write.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/foreign_settings.h"

namespace {

/// Leaves root for good; false when that did not work.
bool leaveRoot() {
    if (::geteuid() != 0) {
        return true;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        std::fputs("no user \"nobody\" to run as\n", stderr);
        return false;
    }
    if (!mvs::test::prepareForeignSettings(nobody->pw_uid, nobody->pw_gid)) {
        std::perror("preparing a settings file of another owner");
        return false;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
        std::perror("leaving root");
        return false;
    }
    // A way back would make every result of these tests worthless.
    return ::setuid(0) != 0 && ::geteuid() != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!leaveRoot()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QApplication application(argc, argv);
    const int status = RUN_ALL_TESTS();
    // Left by a run whose filter skipped the test that uses it: this user owns the folder.
    if (const char* foreign = std::getenv(mvs::test::kForeignSettingsVariable)) {
        const mvs::test::RemovedFolder removed(std::filesystem::path(foreign).parent_path());
    }
    return status;
}
