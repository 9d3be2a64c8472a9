#include "core/view/options_controller.h"

#include <exception>
#include <utility>

#include "core/settings/options_layout.h"
#include "core/settings/settings_schema.h"

namespace mvs {
namespace {

/// The caption and the busy cursor while OK saves; both go back however the save ends.
class BusyScope {
public:
    explicit BusyScope(OptionsFieldAccess& fields) : fields_(fields) {
        fields_.showBusy(kOptionsBusyCaption, true);
    }
    ~BusyScope() { fields_.showBusy(std::string(optionsDialogLayout().caption), false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope(BusyScope&&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

private:
    OptionsFieldAccess& fields_;
};

}  // namespace

OptionsController::OptionsController(Settings& running, OptionsActions actions,
                                     OptionsFieldAccess& fields)
    : running_(running), actions_(std::move(actions)), fields_(fields) {}

void OptionsController::loadFields() {
    const OptionsFields values = optionsFieldsOf(running_);
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->options.control == OptionsControl::CheckBox) {
            fields_.showChecked(*row, values.checked(*row));
        } else {
            fields_.showText(*row, values.text(*row));
        }
    }
    showDefaultDevice();
    settingsOK_ = false;
}

void OptionsController::showDefaultDevice() {
    const SettingRow* port = findSettingRow("COM", "Port");
    if (port == nullptr) {
        return;
    }
    // An empty device means the port number's own device; the placeholder shows which one.
    const std::string portText = fields_.readFields().text(*port);
    std::string device;
    if (!checkSettingValue(*port, portText) && actions_.deviceOf) {
        Settings withPort;
        port->set(withPort, storedValueOf(*port, portText));
        device = actions_.deviceOf(withPort.comPort);
    }
    fields_.showDevicePlaceholder(device);
}

void OptionsController::beep() {
    if (actions_.beep) {
        actions_.beep(Beep::Exclamation);
    }
}

void OptionsController::info(const std::string& message) {
    if (actions_.showInfo) {
        actions_.showInfo(message);
    } else {
        beep();
    }
}

void OptionsController::refuse(const OptionsRejection& rejection) {
    switch (rejection.problem) {
        case OptionsProblem::EmptyField:
            beep();
            fields_.focusField(*rejection.row, false);
            break;
        case OptionsProblem::InvalidValue:
            info(rejection.message);
            fields_.focusField(*rejection.row, true);
            break;
        case OptionsProblem::SameEmailServer:
            info(rejection.message);  // the focus stays where it is
            break;
    }
}

void OptionsController::save(const OptionsFields& accepted) {
    const BusyScope busy(fields_);
    savedToFile_ = false;
    try {
        applyOptions(accepted, running_);
        fields_.saveStatusRows(running_);
        // One replacement of the file with every key in order; the store logs a failure.
        savedToFile_ = actions_.save && actions_.save(running_);
    } catch (const std::exception& error) {
        actions_.log.addText1("<ERROR> Options (" + std::string(error.what()) + ")");
    }
}

void OptionsController::Command1_Click() {
    fields_.storeStatusRows();
    const OptionsFields accepted = fields_.readFields();
    if (const auto rejection = checkOptions(accepted)) {
        refuse(*rejection);
        return;
    }
    save(accepted);
    if (!savedToFile_) {
        // The edit is in use, but the next start would silently go back to the old file.
        info(kSettingsNotSavedText);
    }
    settingsOK_ = true;
    fields_.finish(true);
}

void OptionsController::Command3_Click() {
    OptionsFields values = fields_.readFields();
    applyOptionsDefaults(values);
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->options.control == OptionsControl::CheckBox) {
            // No check box is ever disabled for long: Defaults makes sure of it.
            fields_.showChecked(*row, values.checked(*row));
        } else if (row->resetByDefaults) {
            fields_.showText(*row, values.text(*row));
        }
    }
    showDefaultDevice();
}

}  // namespace mvs
