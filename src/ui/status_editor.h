#pragma once
// The "Status Messages" group of the Options dialog: ten status numbers at a time, each with its
// text and high-priority box, paged by a scroll bar. Edits stay in the group's working copy of
// the table while the operator pages, and reach the running settings only through saveInto.

#include <QGroupBox>
#include <array>

#include "core/settings/settings.h"
#include "core/settings/status_pages.h"
#include "core/view/status_working_copy.h"

class QCheckBox;
class QLabel;
class QScrollBar;

namespace mvs {

class SelectAllLineEdit;
class TwipScale;

class StatusEditor : public QGroupBox {
    Q_OBJECT
public:
    /// Copies the running table into the working copy and shows page 0.
    StatusEditor(const Settings& running, const TwipScale& scale, QWidget* parent);

    /// Fills the ten rows from the working copy for the current page.
    void UpdateList();
    /// Copies the ten rows into the working copy for the current page. Paging and OK call it
    /// first, so what is on screen is never lost.
    void storeRows();
    /// Copies the working copy into the running table, texts without surrounding blanks. Only
    /// the numbers on the pages are touched.
    void saveInto(Settings& running) const;

    [[nodiscard]] int page() const { return work_.page(); }

private:
    void VScroll1_Change(int value);

    StatusWorkingCopy work_;

    std::array<QLabel*, kStatusRowsPerPage> Label5_{};
    std::array<SelectAllLineEdit*, kStatusRowsPerPage> Text4_{};
    std::array<QCheckBox*, kStatusRowsPerPage> Check1_{};
    QScrollBar* VScroll1_ = nullptr;
};

}  // namespace mvs
