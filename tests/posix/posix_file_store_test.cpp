#include "posix/posix_file_store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/temp_dir.h"

namespace mvs {
namespace {

using test::fileMode;
using test::readFile;
using test::TempDir;
using test::writeFile;

/// The user and group "nobody" on Debian.
constexpr uid_t kNobody = 65534;

class FileReplacementTest : public ::testing::Test {
protected:
    [[nodiscard]] std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
    PosixFileStore files;
};

TEST_F(FileReplacementTest, ANewFileIsPrivateWhateverTheUmask) {
    const mode_t old = ::umask(0);
    EXPECT_EQ(files.replace(file, "[Server]\r\nPassword=00\r\n"), std::nullopt);
    ::umask(old);
    EXPECT_EQ(fileMode(file), 0600U);
    EXPECT_EQ(readFile(file), "[Server]\r\nPassword=00\r\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"});
}

TEST_F(FileReplacementTest, AnExistingFileKeepsItsModeAndOwner) {
    writeFile(file, "[A]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0640);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    EXPECT_EQ(files.replace(file, "[A]\r\nk=2\r\n"), std::nullopt);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777U, 0640U);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
    EXPECT_EQ(readFile(file), "[A]\r\nk=2\r\n");
}

/// Replaces the file's text as a user who is not root: in a child that drops to `uid` with
/// `group` among its groups when the test runs as root, else in this process. Returns false when
/// the replacement failed.
bool replaceAsUser(const std::filesystem::path& file, std::string_view text, uid_t uid,
                   gid_t group) {
    PosixFileStore files;
    if (::geteuid() != 0) {
        return !files.replace(file, text).has_value();
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(2);
        }
        ::_exit(files.replace(file, text) ? 1 : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(FileReplacementTest, AnOwnerWhoIsNotRootKeepsTheFilesGroup) {
    // A file shared with a group the writer belongs to, but which is not its own group: the
    // replacement must not fall back to the writer's group and lock the others out.
    uid_t owner = ::geteuid();
    gid_t shared = 0;
    if (owner == 0) {
        owner = 65534;
        shared = 4242;
        ASSERT_EQ(::chown(dir.path().c_str(), owner, owner), 0);
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        groups.resize(
            static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
        const auto other =
            std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) {
            GTEST_SKIP() << "needs root, or a user with a second group";
        }
        shared = *other;
    }
    writeFile(file, "[A]\r\nk=1\r\n");
    ASSERT_EQ(::chown(file.c_str(), owner, shared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    ASSERT_TRUE(replaceAsUser(file, "[A]\r\nk=2\r\n", owner, shared));

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, shared);
    EXPECT_EQ(after.st_mode & 07777U, 0640U);
    EXPECT_EQ(readFile(file), "[A]\r\nk=2\r\n");
}

TEST_F(FileReplacementTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    writeFile(dir / "real.ini", "[A]\r\nk=1\r\n");
    std::filesystem::create_symlink("real.ini", file);
    EXPECT_EQ(files.replace(file, "[A]\r\nk=2\r\n"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(dir / "real.ini"), "[A]\r\nk=2\r\n");
}

TEST_F(FileReplacementTest, AWriteIntoAMissingFolderFailsNamingTheFolder) {
    const auto missing = dir / "missing";
    EXPECT_EQ(files.replace(missing / "mvSource.ini", "[A]\r\nk=1\r\n"),
              "cannot create a file in " + missing.string() + ": No such file or directory");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(FileReplacementTest, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    writeFile(file, "[A]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0444);
    EXPECT_EQ(files.replace(file, "[A]\r\nk=2\r\n"),
              "cannot write " + file.string() + ": Permission denied");
    EXPECT_EQ(readFile(file), "[A]\r\nk=1\r\n");
    EXPECT_EQ(fileMode(file), 0444U);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"}) << "no temporary left";
}

/// Replaces the file's text in a child process that may write the file but not replace it: as
/// "nobody" in a folder it owns when the test runs as root (the file stays root's, so a new file
/// could not keep its owner), else as this user in a folder made read-only. `sizeLimit` caps
/// every file the child writes, as a full disk would. True when the replacement succeeded.
bool replaceInPlaceInChild(const std::filesystem::path& file, std::string_view text,
                           rlim_t sizeLimit) {
    const bool root = ::geteuid() == 0;
    const std::filesystem::path folder = file.parent_path();
    if (root) {
        EXPECT_EQ(::chmod(file.c_str(), 0666), 0);
        EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    } else {
        EXPECT_EQ(::chmod(folder.c_str(), 0500), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{sizeLimit, sizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            (root &&
             (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))) {
            ::_exit(2);
        }
        PosixFileStore files;
        ::_exit(files.replace(file, text) ? 1 : 0);
    }
    int status = 0;
    const bool replaced = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                          WEXITSTATUS(status) == 0;
    ::chmod(folder.c_str(), 0700);
    return replaced;
}

TEST_F(FileReplacementTest, AFileThatCanOnlyBeWrittenIsWrittenInPlaceKeepingItsOwner) {
    for (const std::string text : {"[A]\r\nk=22222222222222222222222\r\n", "[A]\r\n"}) {
        writeFile(file, "[A]\r\nk=1\r\n");
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);

        EXPECT_TRUE(replaceInPlaceInChild(file, text, RLIM_INFINITY));

        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(readFile(file), text) << "longer and shorter than before";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"});
    }
}

TEST_F(FileReplacementTest, AnInPlaceWriteThatFailsLeavesTheOldTextWhole) {
    const std::string old = "; kept\r\n[A]\r\nk=1\r\n";
    writeFile(file, old);
    // The new text does not fit: the disk is full after 4 KiB.
    EXPECT_FALSE(replaceInPlaceInChild(file, "[A]\r\nk=" + std::string(8192, '2') + "\r\n", 4096));
    EXPECT_EQ(readFile(file), old);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"});
}

TEST_F(FileReplacementTest, ADirectoryInThePlaceOfTheFileIsRefused) {
    std::filesystem::create_directory(file);
    EXPECT_EQ(files.replace(file, "[A]\r\n"),
              "cannot write " + file.string() + ": not a regular file");
}

TEST_F(FileReplacementTest, AReadGivesTheWholeFileOrSaysWhyNot) {
    using Outcome = FileRead::Outcome;
    writeFile(file, "0123456789");
    const FileRead whole = files.readWhole(file, 10);
    EXPECT_EQ(whole.outcome, Outcome::Read);
    EXPECT_EQ(whole.text, "0123456789");

    const FileRead tooLarge = files.readWhole(file, 9);
    EXPECT_EQ(tooLarge.outcome, Outcome::TooLarge);
    EXPECT_EQ(tooLarge.text, "") << "nothing of a refused file is kept";

    const FileRead start = files.readStart(file, 4);
    EXPECT_EQ(start.outcome, Outcome::Read);
    EXPECT_EQ(start.text, "0123");
    EXPECT_EQ(files.readStart(file, 40).text, "0123456789");

    for (const auto& missing : {dir / "none.ini", dir / "no-folder" / "none.ini"}) {
        EXPECT_EQ(files.readWhole(missing, 10).outcome, Outcome::Missing) << missing;
    }
    const FileRead folder = files.readWhole(dir.path(), 10);
    EXPECT_EQ(folder.outcome, Outcome::Failed);
    EXPECT_EQ(folder.reason, "Is a directory");
}

}  // namespace
}  // namespace mvs
