// The Options dialog's OK where the settings cannot be written the usual way, as the ordinary
// user a desktop runs as (the program leaves root first): the operator is told when nothing
// was saved, the edit is used for this run, and a file the user may write is written even in a
// folder the user may not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "posix/posix_file_store.h"
#include "support/foreign_settings.h"
#include "ui/options_dialog_fixture.h"

namespace mvs {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace fs = std::filesystem;

constexpr const char* kNewAddress = "10.1.1.1";

class SettingsSaveFaultTest : public test::Form2Fixture {
protected:
    void SetUp() override {
        ASSERT_NE(::geteuid(), 0U) << "these tests mean nothing as root";
        Form2Fixture::SetUp();
    }
    void TearDown() override {
        Form2Fixture::TearDown();
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
    }

    void okWithANewServerAddress() {
        open();
        test::typeInto(field("Text2"), kNewAddress);
        clickOk();
    }

    /// Nothing saved: the operator is told, and the edit is used for this run.
    void expectNotSavedButUsed() {
        EXPECT_THAT(log.lines, Contains(StartsWith("<ERROR> WriteSetting (")));
        ASSERT_EQ(infos.size(), 1U);
        EXPECT_EQ(infos[0].message, kSettingsNotSavedText);
        EXPECT_FALSE(dialog->savedToFile());
        EXPECT_TRUE(dialog->settingsOK());
        EXPECT_EQ(running.serverIP[0], kNewAddress);
    }

    /// The names in the settings folder: no temporary file may be left behind.
    [[nodiscard]] std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(SettingsSaveFaultTest, AReadOnlyFileIsLeftAsItIsAndTheOperatorIsTold) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_NE(::access(file.c_str(), W_OK), 0);
    const std::string before = fileText();

    okWithANewServerAddress();

    expectNotSavedButUsed();
    EXPECT_EQ(fileText(), before);
    EXPECT_THAT(folderEntries(), ::testing::ElementsAre("mvSource.ini"));
}

TEST_F(SettingsSaveFaultTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    ::chmod(file.c_str(), 0640);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    ASSERT_NE(::access(dir.path().c_str(), W_OK), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    okWithANewServerAddress();

    EXPECT_THAT(infos, IsEmpty());
    EXPECT_TRUE(dialog->savedToFile());
    EXPECT_EQ(loadSettings(store, key).serverIP[0], kNewAddress);
    EXPECT_EQ(loadSettings(store, key).serverPassword[0], "secret") << "the rest is kept";
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself was written";
    EXPECT_EQ(after.st_mode & 07777U, 0640U);
    EXPECT_THAT(log.lines, ::testing::Not(Contains(StartsWith("<ERROR>"))));
}

TEST_F(SettingsSaveFaultTest, ANewFileInAReadOnlyFolderIsNotSavedAndTheOperatorIsTold) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    SettingsStore lockedStore(locked / "mvSource.ini", log, files);
    dialogStore = &lockedStore;

    okWithANewServerAddress();

    expectNotSavedButUsed();
    EXPECT_TRUE(fs::is_empty(locked));
}

TEST_F(SettingsSaveFaultTest, AMissingFolderIsNotCreatedAndTheOperatorIsTold) {
    SettingsStore missingStore(dir / "missing" / "mvSource.ini", log, files);
    dialogStore = &missingStore;

    okWithANewServerAddress();

    expectNotSavedButUsed();
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(SettingsSaveFaultTest, AFileOwnedBySomeoneElseThatTheUserMayWriteIsWrittenInPlace) {
    // As /etc/mvsource made writable for the operators' group: the program's main, still root,
    // left a file that root owns and this user's group may write, in a folder this user owns.
    const char* prepared = std::getenv(test::kForeignSettingsVariable);
    if (prepared == nullptr) {
        GTEST_SKIP() << "the program was not started as root, so no file of another owner exists";
    }
    const fs::path foreign = prepared;
    const test::RemovedFolder cleanup(foreign.parent_path());
    test::writeFile(foreign, fileText());
    struct stat before {};
    ASSERT_EQ(::stat(foreign.c_str(), &before), 0);
    ASSERT_NE(before.st_uid, ::geteuid());
    SettingsStore foreignStore(foreign, log, files);
    dialogStore = &foreignStore;

    okWithANewServerAddress();

    EXPECT_THAT(infos, IsEmpty());
    EXPECT_TRUE(dialog->savedToFile());
    EXPECT_THAT(log.lines, ::testing::Not(Contains(StartsWith("<ERROR>"))));
    EXPECT_EQ(loadSettings(foreignStore, key).serverIP[0], kNewAddress);
    EXPECT_EQ(loadSettings(foreignStore, key).serverPassword[0], "secret") << "the rest is kept";
    struct stat after {};
    ASSERT_EQ(::stat(foreign.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid) << "the owner is kept";
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777U, before.st_mode & 07777U);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file itself was written";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(foreign.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::ElementsAre("mvSource.ini")) << "no temporary file is left";
}

}  // namespace
}  // namespace mvs
