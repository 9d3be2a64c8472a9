#pragma once
// The Options dialog's working copy of the status message table: the texts and flags the
// operator edits page by page, which reach the running settings only when OK saves them. Each
// dialog shows the rows of the current page with its own controls and hands them back here
// before the page changes and before OK checks anything.

#include <array>
#include <string>

#include "core/settings/settings.h"
#include "core/settings/status_pages.h"

namespace mvs {

/// One row of a page as its controls show it.
struct StatusRow {
    int number = 0;
    std::string text;
    bool high = false;
};

class StatusWorkingCopy {
public:
    /// Copies the running table's numbers of the pages and starts on page 0.
    explicit StatusWorkingCopy(const Settings& running);

    [[nodiscard]] int page() const { return page_; }
    /// The ten rows of the current page.
    [[nodiscard]] std::array<StatusRow, kStatusRowsPerPage> rows() const;
    /// Takes the texts (as typed) and flags of row 0..9 of the current page.
    void storeRow(int row, const std::string& text, bool high);
    /// Moves to page 0..20; the caller stores the rows of the page it leaves first.
    void setPage(int page);

    /// Copies the working copy into the running table, texts without surrounding blanks. Only
    /// the numbers on the pages are touched.
    void saveInto(Settings& running) const;

private:
    std::array<std::string, kStatusTableSize> text_;
    std::array<bool, kStatusTableSize> high_{};
    int page_ = 0;
};

}  // namespace mvs
