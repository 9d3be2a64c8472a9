/*
 * Checks how two paths are compared as places on disk: whether one lies within a folder, and
 * whether both name the same place. The comparison ignores case, a trailing backslash and steps
 * such as "other\..", and an empty path on either side matches nothing.
 */
#include "win32/path_names.h"

#include <gtest/gtest.h>

namespace mvs {
namespace {

// One pair of paths with both answers. A folder lies within itself, so a pair with `same` true has
// `within` true as well. Whole names count, not leading characters: mvsource2 is not within
// mvsource.
struct PlaceCase {
    const wchar_t* path;
    const wchar_t* folder;
    bool within;
    bool same;
};

TEST(PathNamesTest, ComparesAsWindowsNamesFiles) {
    const PlaceCase cases[] = {
        {L"C:\\ProgramData\\mvsource", L"C:\\ProgramData\\mvsource", true, true},
        {L"c:\\programdata\\MVSOURCE", L"C:\\ProgramData\\mvsource", true, true},
        {L"C:\\ProgramData\\mvsource\\", L"C:\\ProgramData\\mvsource", true, true},
        {L"C:\\ProgramData\\mvsource", L"C:\\ProgramData\\mvsource\\", true, true},
        {L"C:\\ProgramData\\other\\..\\mvsource", L"C:\\ProgramData\\mvsource", true, true},
        {L"C:\\ProgramData\\mvsource\\sub", L"C:\\ProgramData\\mvsource", true, false},
        {L"C:\\ProgramData\\mvsource\\sub\\..", L"C:\\ProgramData\\mvsource", true, true},
        {L"C:\\ProgramData", L"C:\\ProgramData\\mvsource", false, false},
        {L"C:\\ProgramData\\mvsource2", L"C:\\ProgramData\\mvsource", false, false},
        {L"D:\\ProgramData\\mvsource", L"C:\\ProgramData\\mvsource", false, false},
        {L"C:\\ProgramData\\mvsource", L"", false, false},
        {L"", L"C:\\ProgramData\\mvsource", false, false},
    };
    for (const auto& place : cases) {
        // Names the pair in a failure message, since both checks share one line for every row.
        SCOPED_TRACE(std::filesystem::path(place.path).string() + " in " +
                     std::filesystem::path(place.folder).string());
        EXPECT_EQ(liesWithin(place.path, place.folder), place.within);
        EXPECT_EQ(samePlace(place.path, place.folder), place.same);
    }
}

}  // namespace
}  // namespace mvs
