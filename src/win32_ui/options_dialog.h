#pragma once
// Form2, the Options dialog on Windows, drawn from the settings rows and the dialog's layout
// (core/settings/options_layout.h): the same fields, labels, places in twips, typing limits,
// checks, Tab order and Defaults as the Qt dialog, in the system's controls. It shows the running
// settings, checks what was typed by the rule `--set` uses, and on OK copies the values into the
// running settings and hands them to be stored. The caller then restarts the links and the port
// when settingsOK() is true.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/settings/options_check.h"
#include "core/settings/settings.h"
#include "core/view/status_working_copy.h"
#include "win32_ui/dialog_window.h"

namespace mvs {

struct SettingRow;

/// What the dialog works with besides the running settings.
struct OptionsServices {
    /// Stores the settings OK accepted; false when they could not be stored (it logs why).
    std::function<bool(const Settings&)> save;
    /// Receives the dialog's error lines.
    LogSink& log;
    /// Shows the information dialog modally over `owner` with `message`; `beep` as it opens.
    std::function<void(HWND owner, const std::string& message, bool beep)> showInfo;
    std::function<void(Beep)> beep;
    /// The serial devices to offer in the device list.
    std::function<std::vector<std::string>()> listDevices;
};

class OptionsDialog final : public DialogWindow {
public:
    /// Loads the fields from `running`, which OK changes and which must outlive the dialog.
    OptionsDialog(Settings& running, OptionsServices services);

    [[nodiscard]] bool settingsOK() const { return settingsOK_; }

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

    [[nodiscard]] OptionsFields fields() const;
    void refuse(const OptionsRejection& rejection);
    void info(const std::string& message);
    void save(const OptionsFields& accepted);

    // The status message rows.
    void UpdateList();
    void storeRows();
    void VScroll1_Change(int page);

    void Command1_Click();  // OK
    void Command3_Click();  // Defaults

    Settings& running_;
    OptionsServices services_;
    bool settingsOK_ = false;
    std::vector<Field> fields_;
    StatusWorkingCopy work_;
    HWND VScroll1_ = nullptr;
};

}  // namespace mvs
