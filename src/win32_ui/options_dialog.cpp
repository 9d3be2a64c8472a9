/*
 * Fills a dialog with controls from the layout tables and moves values between them and the
 * settings. onInit() builds the groups, fields and buttons, then has the controller load the
 * values; fields_ ties each control to its SettingRow, and the view methods find controls through
 * it. Ok goes to the controller, which is given this dialog as its view. The status messages take
 * another path: one page of them is visible, work_ holds the rows, and storeRows() has to copy the
 * visible page into work_ before the page changes or the rows are saved.
 */
#include "win32_ui/options_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "core/settings/options_layout.h"
#include "core/settings/settings_schema.h"
#include "core/settings/window_placement.h"
#include "win32/ser_comm.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

// Each kind of control has its own id range, so an index can be added to the base: the fourth
// field is 2003 and its label 2503. The ranges must not grow into each other; the labels have room
// for 400 ids before the group boxes at 2900.
constexpr int kFirstFieldId = 2000;
constexpr int kFirstLabelId = 2500;
constexpr int kFirstGroupId = 2900;
constexpr int kNumberId = 3000;  ///< Label5(r) is kNumberId + r
constexpr int kTextId = 3100;    ///< Text4(r)
constexpr int kCheckId = 3200;   ///< Check1(r)
constexpr int kScrollBarId = 3300;
constexpr int kDefaultsId = 3400;
/// The least room between a status row's high-priority box and its neighbours.
constexpr int kStatusCheckGapTwips = 60;
/// The dropped-down list of the device field, below the field.
constexpr int kDeviceListTwips = 1800;

// Ok and Cancel take the ids that the dialog manager itself sends for Enter and Escape, so keys
// and buttons share one path in onCommand().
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

}  // namespace

// Takes the resolution as a number, so it needs no window. The box starts from its designed place,
// and fitBetween() gets the caption's need and two limits, the text field's right edge and the
// scroll bar's left edge, each moved in by the gap: 60 twips are 4 pixels at 96 dots per inch and
// 6 at 144.
HorizontalSpan highPriorityBoxSpan(int groupLeft, int dotsPerInch, int captionNeed) {
    const StatusEditorLayout& layout = statusEditorLayout();
    const auto at = [&](const TwipRect& place) {
        return pixelRectAt(dotsPerInch, groupLeft + place.left, place.top, place.width,
                           place.height);
    };
    const int gap = twipsToPixels(kStatusCheckGapTwips, dotsPerInch);
    const RECT box = at(layout.check);
    return fitBetween(HorizontalSpan{box.left, box.right - box.left}, captionNeed,
                      at(layout.text).right + gap, at(layout.scrollBar).left - gap);
}

// The actions are made from the member services_, since the parameter has been moved from. The
// window does not exist yet, so the controller gets a function that asks for the handle when it is
// needed.
Form2::Form2(Settings& running, Form2Services services)
    : DialogWindow(wideOfAnsi(optionsDialogLayout().caption)),
      running_(running),
      services_(std::move(services)),
      controller_(running_,
                  optionsActionsOf(
                      services_, [this] { return handle(); }, comPortDevice),
                  *this),
      work_(running) {}

void Form2::onInit() {
    const OptionsDialogLayout& layout = optionsDialogLayout();
    setInnerSize(pixels(layout.width), pixels(layout.height));
    // Made in the order the Tab key visits them.
    buildGroups();
    buildButtons();
    // Loading waits until the controls exist, since the show functions look them up in fields_ and
    // skip what they do not find.
    loadFields();
    centreOn(nullptr);
    // The first field has the focus with its value selected, so typing replaces it.
    if (!fields_.empty()) {
        focusControl(fields_.front().control);
    }
}

void Form2::buildGroups() {
    int groupId = kFirstGroupId;
    for (const OptionsGroupLayout& group : optionsDialogLayout().groups) {
        const TwipRect& place = group.place;
        addControl(L"BUTTON", wideOfAnsi(group.caption), BS_GROUPBOX,
                   pixelRect(place.left, place.top, place.width, place.height), groupId++);
        // This group gets a paged editor in place of one control per setting, and the editor's
        // controls do not enter fields_.
        if (group.group == OptionsGroup::StatusMessages) {
            buildStatusEditor(place.left, place.top);
            continue;
        }
        // Scanned once per group, so the rows keep their tab order within a group while the groups
        // follow the layout's order.
        for (const SettingRow* row : optionsRowsInTabOrder()) {
            if (row->options.group == group.group) {
                addField(*row, place.left, place.top);
            }
        }
    }
}

void Form2::addField(const SettingRow& row, int groupLeft, int groupTop) {
    const OptionsPlacement& placement = row.options;
    const auto at = [&](const TwipRect& place, int extraHeight = 0) {
        return pixelRect(groupLeft + place.left, groupTop + place.top, place.width,
                         place.height + extraHeight);
    };
    // The id comes from the count of fields so far. A row of kind None returns before push_back,
    // so it makes no control and uses up no id.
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
            // The height given to a drop-down combo box includes its opened list, so the list's
            // room is added: 1800 twips are 120 pixels at 96 dots per inch. CBS_DROPDOWN lets the
            // operator type a device as well as choose one.
            field.control = addControl(L"COMBOBOX", L"",
                                       CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP,
                                       at(placement.place, kDeviceListTwips), id);
            // Without a positive maxLength nothing is sent, and the control keeps its default
            // limit.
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

void Form2::buildStatusEditor(int groupLeft, int groupTop) {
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
        // The box keeps clear of the scroll bar and of its row's text, however wide its caption
        // is drawn at this resolution.
        const RECT place = at(layout.check, down);
        HWND check = addControl(L"BUTTON", wideOfAnsi(layout.checkCaption),
                                BS_AUTOCHECKBOX | WS_TABSTOP, place, kCheckId + r);
        // The box is made before its span is worked out because captionNeed() takes the control
        // itself. The move changes its left edge and width; its top and height stay as designed.
        const HorizontalSpan span =
            highPriorityBoxSpan(groupLeft, dotsPerInchOf(handle()), captionNeed(check));
        ::SetWindowPos(check, nullptr, span.left, place.top, span.width, place.bottom - place.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    VScroll1_ =
        addControl(L"SCROLLBAR", L"", SBS_VERT | WS_TABSTOP, at(layout.scrollBar, 0), kScrollBarId);
    // One scroll position is one page. With nPage 0 the thumb can reach nMax, the last page; a
    // page size of 2 would stop it one short.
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

void Form2::buildButtons() {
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

void Form2::loadFields() {
    for (const Field& field : fields_) {
        // The list is filled before the controller loads the values, because showText() looks a
        // stored path up in devices_. Without listDevices the list stays empty and paths are shown
        // as they are.
        if (field.row->options.control == OptionsControl::DeviceList && services_.listDevices) {
            devices_ = services_.listDevices();
            for (const ComPortEntry& device : devices_) {
                const std::wstring text = wideOfAnsi(device.label);
                ::SendMessageW(field.control, CB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(text.c_str()));
            }
        }
    }
    controller_.loadFields();
}

HWND Form2::fieldControl(std::string_view section, std::string_view key) const {
    return controlOf(findSettingRow(section, key));
}

// Compares addresses, not contents, so row has to be the same table entry that addField() was
// given. The result is null for a row without a control, and for a null row too, since each field
// points to a real one.
HWND Form2::controlOf(const SettingRow* row) const {
    const auto field =
        std::ranges::find_if(fields_, [row](const Field& each) { return each.row == row; });
    return field == fields_.end() ? nullptr : field->control;
}

OptionsFields Form2::readFields() const {
    OptionsFields values;
    for (const Field& field : fields_) {
        if (field.check) {
            values.setChecked(*field.row,
                              ::SendMessageW(field.control, BM_GETCHECK, 0, 0) == BST_CHECKED);
        } else if (field.row->options.control == OptionsControl::DeviceList) {
            // A port chosen from the list is stored as the path that opens it.
            const std::string shown = windowAnsiText(field.control);
            // The reverse of showText(): a label from the list becomes its path, and text that
            // matches no label, such as a path typed by hand, is kept as it is.
            const auto entry = std::ranges::find(devices_, shown, &ComPortEntry::label);
            values.text(*field.row) = entry != devices_.end() ? entry->path : shown;
        } else {
            values.text(*field.row) = windowAnsiText(field.control);
        }
    }
    return values;
}

void Form2::showText(const SettingRow& row, const std::string& text) {
    if (HWND control = controlOf(&row); control != nullptr) {
        // A stored path the list knows is shown by the system's name for it.
        const auto entry = row.options.control == OptionsControl::DeviceList
                               ? std::ranges::find(devices_, text, &ComPortEntry::path)
                               : devices_.end();
        setWindowAnsiText(control, entry != devices_.end() ? entry->label : text);
    }
}

void Form2::showChecked(const SettingRow& row, bool checked) {
    if (HWND control = controlOf(&row); control != nullptr) {
        ::EnableWindow(control, TRUE);
        ::SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Form2::focusField(const SettingRow& row, bool /*selectAll*/) {
    // As Tab does: the focus with the whole text selected.
    if (HWND control = controlOf(&row); control != nullptr) {
        focusControl(control);
    }
}

void Form2::showDevicePlaceholder(const std::string& device) {
    // The banner is drawn while the field is empty and is not part of its text, so readFields()
    // does not return it.
    devicePlaceholder_ = device;
    // Shown by the common controls 6 that the program's manifest asks for.
    if (HWND control = fieldControl("COM", "Device"); control != nullptr) {
        const std::wstring text = wideOfAnsi(device);
        ::SendMessageW(control, CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Form2::storeStatusRows() {
    storeRows();
}

void Form2::saveStatusRows(Settings& running) {
    // Writes what work_ holds without looking at the controls: edits on the visible page are
    // included only after storeStatusRows().
    work_.saveInto(running);
}

void Form2::showBusy(const std::string& caption, bool busy) {
    ::SetWindowTextW(handle(), wideOfAnsi(caption).c_str());
    if (busy) {
        // SetCursor returns the cursor it replaces, which the later call with false puts back.
        cursorBeforeBusy_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    } else {
        ::SetCursor(cursorBeforeBusy_);
    }
}

void Form2::finish(bool accepted) {
    close(accepted ? IDOK : IDCANCEL);
}

// --- The status message rows -----------------------------------------------------------------

void Form2::UpdateList() {
    const auto rows = work_.rows();
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        const StatusRow& row = rows.at(static_cast<std::size_t>(r));
        ::SetWindowTextW(item(kNumberId + r), std::to_wstring(row.number).c_str());
        setWindowAnsiText(item(kTextId + r), row.text);
        ::SendMessageW(item(kCheckId + r), BM_SETCHECK, row.high ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Form2::storeRows() {
    for (int r = 0; r < kStatusRowsPerPage; ++r) {
        work_.storeRow(r, windowAnsiText(item(kTextId + r)),
                       ::SendMessageW(item(kCheckId + r), BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
}

void Form2::VScroll1_Change(int page) {
    storeRows();  // the rows still belong to the page being left
    // The page is read back from work_ for the scroll bar, so the thumb and the rows both show the
    // page that work_ settled on.
    work_.setPage(page);
    ::SetScrollPos(VScroll1_, SB_CTL, work_.page(), TRUE);
    UpdateList();
}

std::optional<INT_PTR> Form2::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // For a scroll bar control, WM_VSCROLL carries the control's handle in lParam; messages from
    // elsewhere are left to the default handling.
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
    // A step off either end changes nothing: on page 0, SB_LINEUP gives -1, which clamps back to
    // 0, the current page. A thumb dragged within the same page stops here too, so the rows are
    // not stored and redrawn for each movement.
    if (std::clamp(page, 0, kStatusLastPage) != work_.page()) {
        VScroll1_Change(page);
    }
    return TRUE;
}

// --- The buttons ---------------------------------------------------------------------------------

void Form2::onCommand(int id, int code, HWND control) {
    switch (id) {
        case IDOK:
            // No close() here, unlike Cancel: closing is left to finish().
            controller_.Command1_Click();
            break;
        case IDCANCEL:  // Cancel, Escape and the close box leave settingsOK false
            close(IDCANCEL);
            break;
        case kDefaultsId:
            controller_.Command3_Click();
            break;
        default:
            // The control is null for a command that comes from no control; the check keeps that
            // from matching when fieldControl() finds no port field and returns null too.
            if (code == EN_CHANGE && control != nullptr && control == fieldControl("COM", "Port")) {
                controller_.showDefaultDevice();
            }
            break;
    }
}

}  // namespace mvs
