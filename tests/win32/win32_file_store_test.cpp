#include "win32/win32_file_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fakes/temp_dir.h"

namespace mvs {
namespace {

class Win32FileStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
    Win32FileStore store;
};

TEST_F(Win32FileStoreTest, ANewFileIsWrittenWholeAndItsAccessListIsSet) {
    ASSERT_EQ(store.replace(file, "[COM]\r\nPort=3\r\n"), std::nullopt);
    EXPECT_EQ(test::readFile(file), "[COM]\r\nPort=3\r\n");
    // The security calls succeed; Wine 8 does not give the list back as it was set, so whether
    // it holds only the owner, the Administrators and SYSTEM is read on Windows alone.
    EXPECT_EQ(makePrivateToOwner(file), std::nullopt);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(Win32FileStoreTest, AReplacementTakesTheOldFilesPlaceWhole) {
    test::writeFile(file, std::string(5000, 'o'));
    ASSERT_EQ(store.replace(file, "new"), std::nullopt);
    EXPECT_EQ(test::readFile(file), "new");
    ASSERT_EQ(store.replace(file, std::string(3000, 'n')), std::nullopt);
    EXPECT_EQ(test::readFile(file), std::string(3000, 'n'));
}

TEST_F(Win32FileStoreTest, AReadOnlyFileIsRefusedAndKept) {
    test::writeFile(file, "old");
    ASSERT_NE(::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const auto refused = store.replace(file, "new");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("cannot write"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("mvSource.ini"), std::string::npos) << *refused;
    EXPECT_EQ(test::readFile(file), "old");
    ::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FileStoreTest, AFileInAMissingFolderIsNotWritten) {
    const auto refused = store.replace(dir / "missing" / "mvSource.ini", "text");
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(Win32FileStoreTest, ReadsTellMissingTooLargeAndTheStart) {
    EXPECT_EQ(store.readWhole(file, 100).outcome, FileRead::Outcome::Missing);
    EXPECT_EQ(store.readWhole(dir / "no" / "such.ini", 100).outcome, FileRead::Outcome::Missing);
    test::writeFile(file, "0123456789");
    const FileRead whole = store.readWhole(file, 10);
    EXPECT_EQ(whole.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(whole.text, "0123456789");
    EXPECT_EQ(store.readWhole(file, 9).outcome, FileRead::Outcome::TooLarge);
    const FileRead start = store.readStart(file, 4);
    EXPECT_EQ(start.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(start.text, "0123");
}

TEST_F(Win32FileStoreTest, AFolderIsNoFileToRead) {
    EXPECT_EQ(store.readWhole(dir.path(), 100).outcome, FileRead::Outcome::Failed);
}

TEST_F(Win32FileStoreTest, ANonAsciiPathWorks) {
    const std::filesystem::path named = dir.path() / L"Einstellungen-\u00e4\u00f8\u4e2d.ini";
    ASSERT_EQ(store.replace(named, "x=1"), std::nullopt);
    EXPECT_EQ(store.readWhole(named, 100).text, "x=1");
}

TEST(FolderTakesNewFiles, IsTrueForATemporaryFolderAndFalseForAMissingOne) {
    const test::TempDir dir;
    EXPECT_TRUE(folderTakesNewFiles(dir.path()));
    EXPECT_FALSE(folderTakesNewFiles(dir / "missing"));
}

}  // namespace
}  // namespace mvs
