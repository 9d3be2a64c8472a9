#pragma once
// What the Options dialog (Form2) does, the same in every window toolkit: it shows the running
// settings, refuses what cannot be saved with the focus on the field, saves on OK (the caption
// and the busy cursor meanwhile, the operator told when the file could not be written), puts
// the defaults back on Defaults, and shows the COM port's own device while the device field is
// empty. A toolkit's dialog draws the fields from the settings rows, hands its buttons' and
// fields' events here, and does what this asks through `OptionsFieldAccess`.

#include <functional>
#include <string>
#include <utility>

#include "core/ports.h"
#include "core/settings/options_check.h"
#include "core/settings/settings.h"

namespace mvs {

struct SettingRow;

/// The caption while OK saves.
inline constexpr const char* kOptionsBusyCaption = "Updating...";

/// The widget operations of one toolkit's Options dialog. A row the dialog has no field for is
/// ignored.
class OptionsFieldAccess {
public:
    OptionsFieldAccess() = default;
    OptionsFieldAccess(const OptionsFieldAccess&) = delete;
    OptionsFieldAccess& operator=(const OptionsFieldAccess&) = delete;
    OptionsFieldAccess(OptionsFieldAccess&&) = delete;
    OptionsFieldAccess& operator=(OptionsFieldAccess&&) = delete;
    virtual ~OptionsFieldAccess() = default;

    /// Every field as the operator left it: texts as typed, check boxes checked or not.
    [[nodiscard]] virtual OptionsFields readFields() const = 0;
    /// Replaces the whole text of the field of `row`.
    virtual void showText(const SettingRow& row, const std::string& text) = 0;
    /// Checks or clears the check box of `row`, enabled.
    virtual void showChecked(const SettingRow& row, bool checked) = 0;
    /// Puts the focus on the field of `row`, with its text selected when `selectAll`.
    virtual void focusField(const SettingRow& row, bool selectAll) = 0;
    /// What the device field shows while it is empty; empty for nothing.
    virtual void showDevicePlaceholder(const std::string& device) = 0;
    /// The status message rows on screen go into the group's working copy.
    virtual void storeStatusRows() = 0;
    /// The group's working copy of the status table goes into `running`.
    virtual void saveStatusRows(Settings& running) = 0;
    /// The dialog's caption, and the busy cursor while `busy`.
    virtual void showBusy(const std::string& caption, bool busy) = 0;
    /// Ends the dialog; `accepted` once OK has saved.
    virtual void finish(bool accepted) = 0;
};

/// What the dialog works with besides the running settings and its fields.
struct OptionsActions {
    /// Stores the settings OK accepted; false when they could not be stored (it logs why).
    std::function<bool(const Settings&)> save;
    /// Receives the dialog's error lines.
    LogSink& log;
    /// Shows the information dialog modally over the dialog, with the exclamation beep; when
    /// not set, the beep alone tells.
    std::function<void(const std::string& message)> showInfo;
    std::function<void(Beep)> beep;
    /// The device a COM port number stands for on this platform.
    std::function<std::string(int comPort)> deviceOf;
};

/// The actions of a toolkit's Options dialog from the services its window hands it, so that
/// both windows wire them alike: `services` has `save`, `log`, `beep` and
/// `showInfo(owner, message, beep)`; the information opens over `ownerOf()`, the dialog's own
/// window as it is when the information shows, with the exclamation beep, and an empty
/// `showInfo` leaves the beep alone to tell. `deviceOf` is the platform's device of a COM port.
template <typename Services, typename OwnerOf>
[[nodiscard]] OptionsActions optionsActionsOf(
    const Services& services, OwnerOf ownerOf,
    const std::function<std::string(int comPort)>& deviceOf) {
    OptionsActions actions{.save = services.save,
                           .log = services.log,
                           .showInfo = {},
                           .beep = services.beep,
                           .deviceOf = deviceOf};
    if (services.showInfo) {
        actions.showInfo = [ownerOf = std::move(ownerOf), showInfo = services.showInfo](
                               const std::string& message) { showInfo(ownerOf(), message, true); };
    }
    return actions;
}

class OptionsController {
public:
    /// `running` is what OK changes; it and `fields` must outlive the controller.
    OptionsController(Settings& running, OptionsActions actions, OptionsFieldAccess& fields);

    /// Shows the running settings in the fields, and the device placeholder.
    void loadFields();
    /// The COM port's field has changed: the placeholder follows it.
    void showDefaultDevice();
    void Command1_Click();  // OK
    void Command3_Click();  // Defaults

    /// True only after OK has copied the settings into the running settings.
    [[nodiscard]] bool settingsOK() const { return settingsOK_; }
    /// After OK: whether the settings file was written as well. When it was not, the operator
    /// has been told, and the running settings hold the edit for this run only.
    [[nodiscard]] bool savedToFile() const { return savedToFile_; }

private:
    void refuse(const OptionsRejection& rejection);
    void info(const std::string& message);
    void beep();
    void save(const OptionsFields& accepted);

    Settings& running_;
    OptionsActions actions_;
    OptionsFieldAccess& fields_;
    bool settingsOK_ = false;
    bool savedToFile_ = false;
};

}  // namespace mvs
