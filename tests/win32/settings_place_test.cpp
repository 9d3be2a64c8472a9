#include "win32/settings_place.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

TEST(SettingsPlaceTest, ACopyUnderProgramFilesIsTheInstalledOne) {
    const std::filesystem::path programFiles = L"C:\\Program Files";
    EXPECT_TRUE(isInstalledCopy(L"C:\\Program Files\\mvsource", programFiles));
    EXPECT_TRUE(isInstalledCopy(L"c:\\program files\\MVSOURCE", programFiles));
    EXPECT_TRUE(isInstalledCopy(L"C:\\Program Files\\mvsource", L"C:\\Program Files\\"));
    EXPECT_FALSE(isInstalledCopy(L"C:\\Program Files (x86)\\mvsource", programFiles));
    EXPECT_FALSE(isInstalledCopy(L"C:\\mvsource", programFiles));
    EXPECT_FALSE(isInstalledCopy(L"D:\\Program Files\\mvsource", programFiles));
    EXPECT_FALSE(isInstalledCopy(L"C:\\Program Files\\mvsource", L""));
}

}  // namespace
}  // namespace mvs
