/*
 * Checks the file store on a real disk: replacing a file whole, reading it within a limit, and the
 * access list a written file ends up with. A store normally makes its files private to their
 * owner. One told of a shared folder lets files there inherit the folder's list, provided that
 * folder has a list of its own; files elsewhere stay private. Contents are checked on every
 * system, but the checks of the lists themselves are skipped where the system does not show them.
 */
#include "win32/win32_file_store.h"

#include <gtest/gtest.h>
#include <windows.h>
// The security calls need windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

class Win32FileStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from `dir`, so it must be declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path file = dir / "mvSource.ini";
    Win32FileStore store;
};

TEST_F(Win32FileStoreTest, ANewFileIsWrittenWholeAndItsAccessListIsSet) {
    ASSERT_EQ(store.replace(file, "[COM]\r\nPort=3\r\n"), std::nullopt);
    EXPECT_EQ(test::readFile(file), "[COM]\r\nPort=3\r\n");
    // The security calls succeed; Wine 8 does not give the list back as it was set, so whether
    // it holds only the owner, the Administrators and SYSTEM is read on Windows alone.
    EXPECT_EQ(makePrivateToOwner(file), std::nullopt);
    // Counts the entries in the folder; the one allowed is the file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(Win32FileStoreTest, AReplacementTakesTheOldFilesPlaceWhole) {
    // The old text is longer than the new, so a write into the same file without cutting it off
    // would leave some of the 5000 letters behind.
    test::writeFile(file, std::string(5000, 'o'));
    ASSERT_EQ(store.replace(file, "new"), std::nullopt);
    EXPECT_EQ(test::readFile(file), "new");
    ASSERT_EQ(store.replace(file, std::string(3000, 'n')), std::nullopt);
    EXPECT_EQ(test::readFile(file), std::string(3000, 'n'));
}

TEST_F(Win32FileStoreTest, AReadOnlyFileIsRefusedAndKept) {
    test::writeFile(file, "old");
    // DeleteFileW refuses a file with this attribute, so it is taken off again once the checks are
    // done.
    ASSERT_NE(::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const auto refused = store.replace(file, "new");
    ASSERT_TRUE(refused.has_value());
    // The message has to say both what failed and which file it was, since a caller gets nothing
    // but this text.
    EXPECT_NE(refused->find("cannot write"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("mvSource.ini"), std::string::npos) << *refused;
    EXPECT_EQ(test::readFile(file), "old");
    ::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32FileStoreTest, AFileInAMissingFolderIsNotWritten) {
    const auto refused = store.replace(dir / "missing" / "mvSource.ini", "text");
    ASSERT_TRUE(refused.has_value());
    // The store must not create the folder to make the write succeed.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(Win32FileStoreTest, ReadsTellMissingTooLargeAndTheStart) {
    EXPECT_EQ(store.readWhole(file, 100).outcome, FileRead::Outcome::Missing);
    // A missing folder on the way counts as a missing file, not as a failure.
    EXPECT_EQ(store.readWhole(dir / "no" / "such.ini", 100).outcome, FileRead::Outcome::Missing);
    test::writeFile(file, "0123456789");
    // The limit is inclusive: ten bytes fit a limit of 10 and are too large for 9.
    const FileRead whole = store.readWhole(file, 10);
    EXPECT_EQ(whole.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(whole.text, "0123456789");
    EXPECT_EQ(store.readWhole(file, 9).outcome, FileRead::Outcome::TooLarge);
    // Unlike readWhole(), this cuts a longer file at the limit and still reports success.
    const FileRead start = store.readStart(file, 4);
    EXPECT_EQ(start.outcome, FileRead::Outcome::Read);
    EXPECT_EQ(start.text, "0123");
}

TEST_F(Win32FileStoreTest, AFolderIsNoFileToRead) {
    // The path exists, so Missing would be the wrong answer; a caller might take that for a first
    // start without settings.
    EXPECT_EQ(store.readWhole(dir.path(), 100).outcome, FileRead::Outcome::Failed);
}

TEST_F(Win32FileStoreTest, ANonAsciiPathWorks) {
    // No single Western code page holds all three of these letters, so the name survives only if
    // the path stays in UTF-16 all the way.
    const std::filesystem::path named = dir.path() / L"Einstellungen-\u00e4\u00f8\u4e2d.ini";
    ASSERT_EQ(store.replace(named, "x=1"), std::nullopt);
    EXPECT_EQ(store.readWhole(named, 100).text, "x=1");
}

// Frees the security descriptors that the system allocates with LocalAlloc, on every way out of a
// function.
struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;

/// Gives `folder` an access list of its own, as the installer does, that the files made in it
/// inherit: full control for SYSTEM, the Administrators and the folder's owner (the test).
bool giveOwnList(const std::filesystem::path& folder) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    // The P protects the list from entries of the parent folder, and OICI passes each entry on to
    // the files and folders made inside.
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)", SDDL_REVISION_1, &raw,
            nullptr) == 0) {
        return false;
    }
    // `acl` will point into this block, so the descriptor must live until the list has been set.
    const LocalMemory descriptor(raw);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ::GetSecurityDescriptorDacl(raw, &present, &acl, &defaulted);
    // The call takes a pointer to writable characters, hence a copy of the name.
    std::wstring name = folder.wstring();
    // The protected flag is what makes the list the folder's own: without it, Windows would add
    // the parent's inheritable entries to it.
    return ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

/// Whether `file`'s whole access list comes from its folder.
bool followsFolderList(const std::filesystem::path& file) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    std::wstring name = file.wstring();
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &acl, nullptr, &raw) != ERROR_SUCCESS) {
        return false;
    }
    // Only the descriptor is freed; `acl` points into it and is no allocation of its own.
    const LocalMemory descriptor(raw);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(raw, &control, &revision);
    // A missing or empty list has no inherited entry to show, and a protected one is cut off from
    // the folder. The empty list must be caught here, as the loop below would pass it.
    if (acl == nullptr || acl->AceCount == 0 || (control & SE_DACL_PROTECTED) != 0) {
        return false;
    }
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        // A single entry set on the file itself is enough to say no.
        if (::GetAce(acl, i, &ace) == 0 ||
            (static_cast<const ACE_HEADER*>(ace)->AceFlags & INHERITED_ACE) == 0) {
            return false;
        }
    }
    return true;
}

// Counts the entries directly in the folder, so a temporary file left there would raise the
// number.
std::size_t filesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

constexpr const char* kNoAccessLists =
    "Wine keeps no access lists: it answers one made up from the Linux mode bits";

TEST(SharedFolderTest, AFileThereTakesTheFoldersListAndAFileElsewhereStaysPrivate) {
    const test::TempDir shared;
    const test::TempDir other;
    ASSERT_TRUE(giveOwnList(shared.path()));
    Win32FileStore store(shared.path());
    // One written by an earlier version, private, and one new.
    const std::filesystem::path old = shared / "mvSource.ini";
    test::writeFile(old, "old");
    // Gives the old file a private list, so that the replacement has to drop it and not carry it
    // over.
    ASSERT_EQ(makePrivateToOwner(old), std::nullopt);
    ASSERT_EQ(store.replace(old, "replaced"), std::nullopt);
    ASSERT_EQ(store.replace(shared / "new.ini", "new"), std::nullopt);
    // The same store writes outside its shared folder, where the private way must still apply.
    ASSERT_EQ(store.replace(other / "mvSource.ini", "elsewhere"), std::nullopt);
    EXPECT_EQ(test::readFile(old), "replaced");
    EXPECT_EQ(test::readFile(shared / "new.ini"), "new");
    // Placed after the content checks so that those run everywhere; the skip leaves the test at
    // once.
    if (!test::systemShowsFileAccess()) {
        GTEST_SKIP() << kNoAccessLists;
    }
    EXPECT_TRUE(hasOwnAccessList(shared.path()));
    EXPECT_TRUE(followsFolderList(old));
    EXPECT_TRUE(followsFolderList(shared / "new.ini"));
    EXPECT_TRUE(isPrivateToOwner(other / "mvSource.ini"));
}

TEST(SharedFolderTest, AFolderThatOnlyInheritsItsListKeepsItsFilesPrivate) {
    const test::TempDir shared;
    Win32FileStore store(shared.path());
    // The temporary folder has no list of its own, just what its parent passes down. Naming it as
    // shared must not open its files to whoever that parent lets in.
    EXPECT_FALSE(hasOwnAccessList(shared.path()));
    ASSERT_EQ(store.replace(shared / "mvSource.ini", "text"), std::nullopt);
    if (!test::systemShowsFileAccess()) {
        GTEST_SKIP() << kNoAccessLists;
    }
    EXPECT_TRUE(isPrivateToOwner(shared / "mvSource.ini"));
}

// Wine never shows a folder's own list, so the shared folder's way of writing is taken here by
// telling the store that the folder has one.
TEST(SharedFolderTest, TheSharedWayReplacesWholeRefusesAReadOnlyFileAndLeavesNoTemporary) {
    const test::TempDir shared;
    Win32FileStore store(shared.path(), [](const std::filesystem::path&) { return true; });
    const std::filesystem::path file = shared / "mvSource.ini";
    ASSERT_EQ(store.replace(file, std::string(5000, 'o')), std::nullopt);
    ASSERT_EQ(store.replace(file, "new"), std::nullopt);
    EXPECT_EQ(test::readFile(file), "new");
    ASSERT_NE(::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_READONLY), 0);
    // The refusal must leave the old text whole, and the file count below shows that the refused
    // attempt cleaned up after itself too.
    EXPECT_TRUE(store.replace(file, "refused").has_value());
    ::SetFileAttributesW(file.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::readFile(file), "new");
    EXPECT_EQ(filesIn(shared.path()), 1U) << "no temporary file is left behind";
}

TEST(FolderTakesNewFiles, IsTrueForATemporaryFolderAndFalseForAMissingOne) {
    const test::TempDir dir;
    EXPECT_TRUE(folderTakesNewFiles(dir.path()));
    // A missing folder gives a plain no, neither an exception nor a new folder.
    EXPECT_FALSE(folderTakesNewFiles(dir / "missing"));
}

}  // namespace
}  // namespace mvs
