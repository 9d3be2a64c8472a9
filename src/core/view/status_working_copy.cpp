#include "core/view/status_working_copy.h"

#include <algorithm>

#include "core/text/text.h"

namespace mvs {
namespace {

std::size_t index(int statusNumber) {
    return static_cast<std::size_t>(statusNumber);
}

}  // namespace

StatusWorkingCopy::StatusWorkingCopy(const Settings& running) {
    for (int i = 1; i <= kEditableStatusCount; ++i) {
        const std::size_t n = index(editableStatusNumber(i));
        text_.at(n) = running.statusText.at(n);
        high_.at(n) = running.statusHigh.at(n);
    }
}

std::array<StatusRow, kStatusRowsPerPage> StatusWorkingCopy::rows() const {
    std::array<StatusRow, kStatusRowsPerPage> rows;
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const int n = statusNumberOnPage(page_, r);
        rows.at(static_cast<std::size_t>(r)) = StatusRow{n, text_.at(index(n)), high_.at(index(n))};
    }
    return rows;
}

void StatusWorkingCopy::storeRow(int row, const std::string& text, bool high) {
    if (row < 0 || row >= kStatusRowsPerPage) {
        return;
    }
    const std::size_t n = index(statusNumberOnPage(page_, row));
    text_.at(n) = text;
    high_.at(n) = high;
}

void StatusWorkingCopy::setPage(int page) {
    page_ = std::clamp(page, 0, kStatusLastPage);
}

void StatusWorkingCopy::saveInto(Settings& running) const {
    for (int i = 1; i <= kEditableStatusCount; ++i) {
        const std::size_t n = index(editableStatusNumber(i));
        running.statusText.at(n) = trimBlanks(text_.at(n));
        running.statusHigh.at(n) = high_.at(n);
    }
}

}  // namespace mvs
