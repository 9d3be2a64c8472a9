/*
 * Checks where the program keeps its files. A copy below the Program Files folder counts as
 * installed, and a relative name for a file to be written then goes to the data folder; for any
 * other copy it goes to the base folder. Absolute names stay as they are.
 */
#include "win32/settings_place.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

TEST(SettingsPlaceTest, ACopyUnderProgramFilesIsTheInstalledOne) {
    const std::filesystem::path programFiles = L"C:\\Program Files";
    EXPECT_TRUE(isInstalledCopy(L"C:\\Program Files\\mvsource", programFiles));
    EXPECT_TRUE(isInstalledCopy(L"c:\\program files\\MVSOURCE", programFiles));
    EXPECT_TRUE(isInstalledCopy(L"C:\\Program Files\\mvsource", L"C:\\Program Files\\"));
    // Begins with the same characters as the Program Files folder but is a different folder, so a
    // plain prefix test would be wrong here.
    EXPECT_FALSE(isInstalledCopy(L"C:\\Program Files (x86)\\mvsource", programFiles));
    EXPECT_FALSE(isInstalledCopy(L"C:\\mvsource", programFiles));
    EXPECT_FALSE(isInstalledCopy(L"D:\\Program Files\\mvsource", programFiles));
    // With the Program Files folder unknown, no copy counts as installed.
    EXPECT_FALSE(isInstalledCopy(L"C:\\Program Files\\mvsource", L""));
}

TEST(SettingsPlaceTest, ARelativeWrittenFileOfAnInstalledCopyLiesInItsDataFolder) {
    const std::filesystem::path data = L"C:\\ProgramData\\mvsource\\traces";
    const std::filesystem::path base = L"D:\\work";
    EXPECT_EQ(placeOfWrittenFile(L"site.pcapng", true, data, base),
              std::filesystem::path(L"C:\\ProgramData\\mvsource\\traces\\site.pcapng"));
    // Folders within the relative name are kept below the data folder.
    EXPECT_EQ(placeOfWrittenFile(L"march\\site.pcapng", true, data, base),
              std::filesystem::path(L"C:\\ProgramData\\mvsource\\traces\\march\\site.pcapng"));
    EXPECT_EQ(placeOfWrittenFile(L"site.pcapng", false, data, base),
              std::filesystem::path(L"D:\\work\\site.pcapng"));
    EXPECT_EQ(placeOfWrittenFile(L"E:\\captures\\site.pcapng", true, data, base),
              std::filesystem::path(L"E:\\captures\\site.pcapng"));
    // An empty name stays empty; joined to the data folder, it would name the folder itself.
    EXPECT_EQ(placeOfWrittenFile(L"", true, data, base), std::filesystem::path());
}

}  // namespace
}  // namespace mvs
