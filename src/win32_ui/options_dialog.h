#pragma once
// Form2, the Options dialog on Windows, drawn from the settings rows and the dialog's layout
// (core/settings/options_layout.h): the same fields, labels, places in twips, typing limits and
// Tab order as the Qt dialog, in the system's controls. What it does on OK, on a refusal and on
// Defaults is its OptionsController's (core/view), the same as the Qt dialog's. The caller then
// restarts the links and the port when settingsOK() is true.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/settings/options_check.h"
#include "core/settings/settings.h"
#include "core/view/options_controller.h"
#include "core/view/status_working_copy.h"
#include "win32/com_port_names.h"
#include "win32_ui/dialog_window.h"
#include "win32_ui/screen_units.h"

namespace mvs {

struct SettingRow;

/// What the dialog works with besides the running settings.
struct Form2Services {
    /// Stores the settings OK accepted; false when they could not be stored (it logs why).
    std::function<bool(const Settings&)> save;
    /// Receives the dialog's error lines.
    LogSink& log;
    /// Shows the information dialog modally over `owner` with `message`; `beep` as it opens.
    std::function<void(HWND owner, const std::string& message, bool beep)> showInfo;
    std::function<void(Beep)> beep;
    /// The serial devices to offer in the device list: each shown by the system's name for it,
    /// stored as the path that opens it.
    std::function<std::vector<ComPortEntry>()> listDevices;
};

/// Where every status row's high-priority box goes across the Options dialog, in its pixels at
/// `dotsPerInch`, for a caption that needs `captionNeed` pixels there: as laid out when that is
/// wide enough, else wider and moved left (fitBetween), never nearer than a small gap to its
/// row's text or to the scroll bar. `groupLeft` is the status group's left edge in twips.
[[nodiscard]] HorizontalSpan highPriorityBoxSpan(int groupLeft, int dotsPerInch, int captionNeed);

class Form2 final : public DialogWindow, private OptionsFieldAccess {
public:
    /// Loads the fields from `running`, which OK changes and which must outlive the dialog.
    Form2(Settings& running, Form2Services services);

    [[nodiscard]] bool settingsOK() const { return controller_.settingsOK(); }

    /// What the device field shows while it is empty: the COM port's own device.
    [[nodiscard]] const std::string& devicePlaceholder() const { return devicePlaceholder_; }
    /// The control that edits Section/Key, for tests and tools; nullptr when none.
    [[nodiscard]] HWND fieldControl(std::string_view section, std::string_view key) const;

private:
    struct Field {
        const SettingRow* row = nullptr;
        HWND control = nullptr;
        bool check = false;
    };

    void onInit() override;
    void onCommand(int id, int code, HWND control) override;
    std::optional<INT_PTR> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    void buildGroups();
    void addField(const SettingRow& row, int groupLeft, int groupTop);
    void buildStatusEditor(int groupLeft, int groupTop);
    void buildButtons();
    void loadFields();
    [[nodiscard]] HWND controlOf(const SettingRow* row) const;

    // OptionsFieldAccess
    [[nodiscard]] OptionsFields readFields() const override;
    void showText(const SettingRow& row, const std::string& text) override;
    void showChecked(const SettingRow& row, bool checked) override;
    void focusField(const SettingRow& row, bool selectAll) override;
    void showDevicePlaceholder(const std::string& device) override;
    void storeStatusRows() override;
    void saveStatusRows(Settings& running) override;
    void showBusy(const std::string& caption, bool busy) override;
    void finish(bool accepted) override;

    // The status message rows.
    void UpdateList();
    void storeRows();
    void VScroll1_Change(int page);

    Settings& running_;
    Form2Services services_;
    OptionsController controller_;
    std::vector<Field> fields_;
    std::vector<ComPortEntry> devices_;  ///< the device list's entries, label and path
    HCURSOR cursorBeforeBusy_ = nullptr;
    std::string devicePlaceholder_;
    StatusWorkingCopy work_;
    HWND VScroll1_ = nullptr;
};

}  // namespace mvs
