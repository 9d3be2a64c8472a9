#include "win32_ui/options_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/settings/options_layout.h"
#include "core/settings/settings_schema.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

constexpr int kFirstFieldId = 2000;
constexpr int kFirstLabelId = 2500;
constexpr int kFirstGroupId = 2900;
constexpr int kNumberId = 3000;  ///< Label5(r) is kNumberId + r
constexpr int kTextId = 3100;    ///< Text4(r)
constexpr int kCheckId = 3200;   ///< Check1(r)
constexpr int kScrollBarId = 3300;
constexpr int kDefaultsId = 3400;
/// The dropped-down list of the device field, below the field.
constexpr int kDeviceListTwips = 1800;

int idOf(OptionsButton button) {
    switch (button) {
        case OptionsButton::Ok:
            return IDOK;
        case OptionsButton::Cancel:
            return IDCANCEL;
        case OptionsButton::Defaults:
            break;
    }
    return kDefaultsId;
}

/// The caption "Updating..." and the hourglass while OK saves; both go back however it ends.
class BusyScope {
public:
    explicit BusyScope(HWND window)
        : window_(window), cursor_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {
        ::SetWindowTextW(window_, L"Updating...");
    }
    ~BusyScope() {
        ::SetWindowTextW(window_, wideOfAnsi(optionsDialogLayout().caption).c_str());
        ::SetCursor(cursor_);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope(BusyScope&&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

private:
    HWND window_;
    HCURSOR cursor_;
};

}  // namespace

OptionsDialog::OptionsDialog(Settings& running, OptionsServices services)
    : DialogWindow(wideOfAnsi(optionsDialogLayout().caption)),
      running_(running),
      services_(std::move(services)),
      work_(running) {}

void OptionsDialog::onInit() {
    const OptionsDialogLayout& layout = optionsDialogLayout();
    setInnerSize(pixels(layout.width), pixels(layout.height));
    // Made in the order the Tab key visits them.
    buildGroups();
    buildButtons();
    loadFields();
    centreOn(nullptr);
    // The first field has the focus with its value selected, so typing replaces it.
    if (!fields_.empty()) {
        focusControl(fields_.front().control);
    }
}

void OptionsDialog::buildGroups() {
    int groupId = kFirstGroupId;
    for (const OptionsGroupLayout& group : optionsDialogLayout().groups) {
        const TwipRect& place = group.place;
        addControl(L"BUTTON", wideOfAnsi(group.caption), BS_GROUPBOX,
                   pixelRect(place.left, place.top, place.width, place.height), groupId++);
        if (group.group == OptionsGroup::StatusMessages) {
            buildStatusEditor(place.left, place.top);
            continue;
        }
        for (const SettingRow* row : optionsRowsInTabOrder()) {
            if (row->options.group == group.group) {
                addField(*row, place.left, place.top);
            }
        }
    }
}

void OptionsDialog::addField(const SettingRow& row, int groupLeft, int groupTop) {
    const OptionsPlacement& placement = row.options;
    const auto at = [&](const TwipRect& place, int extraHeight = 0) {
        return pixelRect(groupLeft + place.left, groupTop + place.top, place.width,
                         place.height + extraHeight);
    };
    const int id = kFirstFieldId + static_cast<int>(fields_.size());
    Field field{.row = &row};
    switch (placement.control) {
        case OptionsControl::CheckBox:
            field.check = true;
            field.control = addControl(L"BUTTON", wideOfAnsi(placement.label),
                                       BS_AUTOCHECKBOX | WS_TABSTOP, at(placement.place), id);
            widenToCaption(field.control);
            break;
        case OptionsControl::DeviceList:
            addControl(L"STATIC", wideOfAnsi(placement.label), SS_LEFT, at(placement.labelPlace),
                       kFirstLabelId + id - kFirstFieldId);
            field.control = addControl(L"COMBOBOX", L"",
                                       CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                                       at(placement.place, kDeviceListTwips), id);
            if (row.maxLength > 0) {
                ::SendMessageW(field.control, CB_LIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
            }
            break;
        case OptionsControl::TextBox:
        case OptionsControl::Password: {
            addControl(L"STATIC", wideOfAnsi(placement.label), SS_LEFT, at(placement.labelPlace),
                       kFirstLabelId + id - kFirstFieldId);
            const DWORD password = placement.control == OptionsControl::Password ? ES_PASSWORD : 0;
            field.control = addControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP | password,
                                       at(placement.place), id, WS_EX_CLIENTEDGE);
            if (password != 0) {
                ::SendMessageW(field.control, EM_SETPASSWORDCHAR, L'*', 0);
            }
            if (row.maxLength > 0) {
                ::SendMessageW(field.control, EM_LIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
            }
            break;
        }
        case OptionsControl::None:
            return;
    }
    fields_.push_back(field);
}

void OptionsDialog::buildStatusEditor(int groupLeft, int groupTop) {
    const StatusEditorLayout& layout = statusEditorLayout();
    const auto at = [&](const TwipRect& place, int down) {
        return pixelRect(groupLeft + place.left, groupTop + place.top + down, place.width,
                         place.height);
    };
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const int down = layout.rowPitch * r;
        addControl(L"STATIC", L"", SS_LEFT, at(layout.number, down), kNumberId + r);
        HWND text = addControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, at(layout.text, down),
                               kTextId + r, WS_EX_CLIENTEDGE);
        ::SendMessageW(text, EM_LIMITTEXT, static_cast<WPARAM>(layout.textLength), 0);
        widenToCaption(addControl(L"BUTTON", wideOfAnsi(layout.checkCaption),
                                  BS_AUTOCHECKBOX | WS_TABSTOP, at(layout.check, down),
                                  kCheckId + r));
    }
    VScroll1_ =
        addControl(L"SCROLLBAR", L"", SBS_VERT | WS_TABSTOP, at(layout.scrollBar, 0), kScrollBarId);
    SCROLLINFO range{};
    range.cbSize = sizeof range;
    range.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    range.nMin = 0;
    range.nMax = kStatusLastPage;
    range.nPage = 0;
    range.nPos = 0;
    ::SetScrollInfo(VScroll1_, SB_CTL, &range, TRUE);
    UpdateList();
}

void OptionsDialog::buildButtons() {
    for (const OptionsButtonLayout& button : optionsDialogLayout().buttons) {
        const int id = idOf(button.button);
        const DWORD kind = id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        addControl(
            L"BUTTON", wideOfAnsi(button.caption), kind | WS_TABSTOP,
            pixelRect(button.place.left, button.place.top, button.place.width, button.place.height),
            id);
    }
    ::SendMessageW(handle(), DM_SETDEFID, IDOK, 0);
}

void OptionsDialog::loadFields() {
    const OptionsFields values = optionsFieldsOf(running_);
    for (const Field& field : fields_) {
        if (field.check) {
            ::SendMessageW(field.control, BM_SETCHECK,
                           values.checked(*field.row) ? BST_CHECKED : BST_UNCHECKED, 0);
            continue;
        }
        if (field.row->options.control == OptionsControl::DeviceList && services_.listDevices) {
            for (const std::string& device : services_.listDevices()) {
                const std::wstring text = wideOfAnsi(device);
                ::SendMessageW(field.control, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(text.c_str()));
            }
        }
        setWindowAnsiText(field.control, values.text(*field.row));
    }
    settingsOK_ = false;
}

HWND OptionsDialog::fieldControl(std::string_view section, std::string_view key) const {
    const SettingRow* row = findSettingRow(section, key);
    const auto field =
        std::ranges::find_if(fields_, [row](const Field& each) { return each.row == row; });
    return field == fields_.end() ? nullptr : field->control;
}

OptionsFields OptionsDialog::fields() const {
    OptionsFields values;
    for (const Field& field : fields_) {
        if (field.check) {
            values.setChecked(*field.row,
                              ::SendMessageW(field.control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        } else {
            values.text(*field.row) = windowAnsiText(field.control);
        }
    }
    return values;
}

// --- The status message rows -----------------------------------------------------------------

void OptionsDialog::UpdateList() {
    const auto rows = work_.rows();
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const StatusRow& row = rows.at(static_cast<std::size_t>(r));
        ::SetWindowTextW(item(kNumberId + r), std::to_wstring(row.number).c_str());
        setWindowAnsiText(item(kTextId + r), row.text);
        ::SendMessageW(item(kCheckId + r), BM_SETCHECK, row.high ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void OptionsDialog::storeRows() {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        work_.storeRow(r, windowAnsiText(item(kTextId + r)),
                       ::SendMessageW(item(kCheckId + r), BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
}

void OptionsDialog::VScroll1_Change(int page) {
    storeRows();  // the rows still belong to the page being left
    work_.setPage(page);
    ::SetScrollPos(VScroll1_, SB_CTL, work_.page(), TRUE);
    UpdateList();
}

std::optional<INT_PTR> OptionsDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != VScroll1_) {
        return std::nullopt;
    }
    int page = work_.page();
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
        case SB_PAGEUP:
            --page;
            break;
        case SB_LINEDOWN:
        case SB_PAGEDOWN:
            ++page;
            break;
        case SB_TOP:
            page = 0;
            break;
        case SB_BOTTOM:
            page = kStatusLastPage;
            break;
        case SB_THUMBTRACK:  // every step of a dragged thumb
        case SB_THUMBPOSITION:
            page = HIWORD(wParam);
            break;
        default:
            return TRUE;
    }
    if (std::clamp(page, 0, kStatusLastPage) != work_.page()) {
        VScroll1_Change(page);
    }
    return TRUE;
}

// --- The buttons ---------------------------------------------------------------------------------

void OptionsDialog::onCommand(int id, int /*code*/, HWND /*control*/) {
    switch (id) {
        case IDOK:
            Command1_Click();
            break;
        case IDCANCEL:  // Cancel, Escape and the close box leave settingsOK false
            close(IDCANCEL);
            break;
        case kDefaultsId:
            Command3_Click();
            break;
        default:
            break;
    }
}

void OptionsDialog::info(const std::string& message) {
    if (services_.showInfo) {
        services_.showInfo(handle(), message, true);
    } else if (services_.beep) {
        services_.beep(Beep::Exclamation);
    }
}

void OptionsDialog::refuse(const OptionsRejection& rejection) {
    const auto field = std::ranges::find_if(
        fields_, [&rejection](const Field& each) { return each.row == rejection.row; });
    HWND control = field == fields_.end() ? nullptr : field->control;
    switch (rejection.problem) {
        case OptionsProblem::EmptyField:
            if (services_.beep) {
                services_.beep(Beep::Exclamation);
            }
            if (control != nullptr) {
                focusControl(control);
            }
            break;
        case OptionsProblem::InvalidValue:
            info(rejection.message);
            if (control != nullptr) {
                // As Tab does: the focus with the whole text selected.
                focusControl(control);
            }
            break;
        case OptionsProblem::SameEmailServer:
            info(rejection.message);
            break;
    }
}

void OptionsDialog::save(const OptionsFields& accepted) {
    const BusyScope busy(handle());
    bool stored = false;
    try {
        applyOptions(accepted, running_);
        work_.saveInto(running_);
        // One replacement of the file with every key in order; the store logs a failure.
        stored = services_.save && services_.save(running_);
    } catch (const std::exception& error) {
        services_.log.addText1("<ERROR> Options (" + std::string(error.what()) + ")");
    }
    if (!stored) {
        // The edit is in use, but the next start would silently go back to the old file.
        info(kSettingsNotSavedText);
    }
}

void OptionsDialog::Command1_Click() {
    storeRows();
    const OptionsFields accepted = fields();
    if (const auto rejection = checkOptions(accepted)) {
        refuse(*rejection);
        return;
    }
    save(accepted);
    settingsOK_ = true;
    close(IDOK);
}

void OptionsDialog::Command3_Click() {
    OptionsFields values = fields();
    applyOptionsDefaults(values);
    for (const Field& field : fields_) {
        if (field.check) {
            // No check box is ever disabled for long: Defaults makes sure of it.
            ::EnableWindow(field.control, TRUE);
            ::SendMessageW(field.control, BM_SETCHECK,
                           values.checked(*field.row) ? BST_CHECKED : BST_UNCHECKED, 0);
        } else if (field.row->resetByDefaults) {
            setWindowAnsiText(field.control, values.text(*field.row));
        }
    }
}

}  // namespace mvs
