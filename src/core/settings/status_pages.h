#pragma once
// The status message table as the Options dialog pages through it: ten numbers a page, pages 0
// to 20. Numbers 1 to 207 come in order, then the three emergency statuses 224 to 226; 0 and
// 208 to 223 have no text of their own and are never shown.

namespace mvs {

inline constexpr int kStatusRowsPerPage = 10;
inline constexpr int kStatusLastPage = 20;
/// How many status numbers the pages hold: 1..207 and 224..226.
inline constexpr int kEditableStatusCount = 210;

/// The status number at position i = 1..210 of the pages.
constexpr int editableStatusNumber(int i) {
    return i >= 208 ? i + 16 : i;
}

/// The status number of row 0..9 on page 0..20.
constexpr int statusNumberOnPage(int page, int row) {
    return editableStatusNumber(kStatusRowsPerPage * page + row + 1);
}

}  // namespace mvs
