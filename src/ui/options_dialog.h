#pragma once
// The Options dialog: the only place where the operator edits the settings. It shows the running
// settings, checks what was typed, and on OK copies the values into the running settings and
// writes every one of them to the settings file. The caller then restarts the links and the port
// when settingsOK() is true, and destroys the dialog either way.
//
// From the main window:
//     Settings edited = gateway.settings();
//     Form2 options(edited, services, mainWindow);
//     options.exec();
//     if (options.settingsOK()) { gateway.replaceSettings(edited); gateway.Init(); }

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/settings/options_check.h"
#include "core/settings/options_layout.h"
#include "core/settings/password.h"
#include "core/settings/settings.h"
#include "core/view/options_controller.h"
#include "serial/serial_devices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace mvs {

class SettingsStore;
struct SettingRow;
class StatusEditor;
class TwipScale;

/// Shows the information dialog modally over `owner` with `message` (single-byte text), and
/// returns when the operator has dismissed it. `beep` sounds the exclamation beep as it opens.
using ShowInfo = std::function<void(QWidget* owner, const std::string& message, bool beep)>;

/// What the dialog works with besides the running settings.
struct Form2Services {
    /// Stores the settings OK accepted; false when they could not be stored (the failure is
    /// logged). The dialog neither enciphers nor writes files itself.
    std::function<bool(const Settings&)> save;
    /// Receives the dialog's error lines.
    LogSink& log;
    ShowInfo showInfo;
    std::function<void(Beep)> beep;
    /// The serial devices to offer; listSerialDevices() when not set.
    std::function<std::vector<SerialDevice>()> listDevices;
};

/// Draws the fields from the settings rows and routes their events to its OptionsController,
/// which does what the dialog does.
class Form2 : public QDialog, private OptionsFieldAccess {
    Q_OBJECT
public:
    /// Loads the fields from `running`, which OK changes and which must outlive the dialog.
    Form2(Settings& running, Form2Services services, QWidget* owner = nullptr);

    /// True only after OK has copied the settings into the running settings.
    [[nodiscard]] bool settingsOK() const { return controller_.settingsOK(); }
    /// After OK: whether the settings file was written as well. When it was not, the operator
    /// has been told, and the running settings hold the edit for this run only.
    [[nodiscard]] bool savedToFile() const { return controller_.savedToFile(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// The widget that edits one settings row.
    struct Field {
        const SettingRow* row = nullptr;
        QLineEdit* text = nullptr;     ///< a text field, or the device list's text
        QCheckBox* check = nullptr;    ///< a check box
        QComboBox* devices = nullptr;  ///< the device list
    };

    void buildGroup(const OptionsGroupLayout& group, const TwipScale& scale);
    void addField(QWidget* group, const SettingRow& row, const TwipScale& scale);
    void buildButtons(const TwipScale& scale);
    void loadFields();
    [[nodiscard]] const Field* fieldOf(const SettingRow* row) const;
    [[nodiscard]] const Field* fieldOf(std::string_view section, std::string_view key) const;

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

    Settings& running_;
    Form2Services services_;
    OptionsController controller_;
    bool shownOnce_ = false;

    /// Every edited row's widget, in the order the Tab key visits them.
    std::vector<Field> fields_;
    StatusEditor* statusEditor_ = nullptr;
};

}  // namespace mvs
