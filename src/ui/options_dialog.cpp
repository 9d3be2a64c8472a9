/*
 * Builds the settings window from layout data and acts as the view of its OptionsController. The
 * constructor creates the groups and buttons, records a Field in fields_ for each settings row it
 * draws, and loads the values last. Clicks on Defaults and OK go to the controller, which is given
 * this object so that it can reach the widgets through the OptionsFieldAccess overrides. Those
 * overrides find a widget by the address of its settings row. The status texts are not in fields_:
 * a StatusEditor keeps them in its own working copy until saveStatusRows().
 */
#include "ui/options_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <utility>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "serial/serial_devices.h"
#include "ui/options_dialog_controls.h"
#include "ui/status_editor.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

QRect pixelsOf(const TwipScale& scale, const TwipRect& place) {
    return scale.rect(place.left, place.top, place.width, place.height);
}

// Masks the display alone: text() still returns what was typed, so readFields() gets the real
// value.
void showAsPassword(QLineEdit* field) {
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"
}

std::string textOf(const QLineEdit* field) {
    return toAnsi(field->text());
}

}  // namespace

// Members are initialised in the order the class declares them, so services_ is filled before
// controller_ is built from it. The actions must use the member, because the parameter has been
// moved from by then.
Form2::Form2(Settings& running, Form2Services services, QWidget* owner)
    : QDialog(owner),
      running_(running),
      services_(std::move(services)),
      controller_(running_,
                  optionsActionsOf(
                      services_, [this]() -> QWidget* { return this; }, comPortDevice),
                  *this) {
    // Calling an empty std::function throws, so the default goes in before loadFields() asks for
    // the devices.
    if (!services_.listDevices) {
        services_.listDevices = [] { return listSerialDevices(); };
    }
    const OptionsDialogLayout& layout = optionsDialogLayout();
    setWindowTitle(fromAnsi(layout.caption));
    // Changing the flags of a visible window hides it, so this is done before the first show.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    // Set before the children exist: they inherit the face, and StatusEditor measures its check
    // box captions in it.
    QFont face = font();
    face.setPointSize(layout.fontPointSize);
    setFont(face);

    // One scale, taken from the owner's screen or else the primary one, serves the whole dialog,
    // so its parts keep their proportions to each other.
    const TwipScale scale = TwipScale::of(owner);
    setFixedSize(scale.pixels(layout.width), scale.pixels(layout.height));
    // Created in the order the Tab key visits them.
    for (const OptionsGroupLayout& group : layout.groups) {
        buildGroup(group, scale);
    }
    buildButtons(scale);
    // Needs all the fields in place, since it finds them through fields_.
    loadFields();
}

void Form2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show event, such as after a hide, leaves the focus and the window's place as the
    // operator had them.
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    // The first field has the focus with its value selected, so typing replaces it.
    if (!fields_.empty() && fields_.front().text != nullptr) {
        fields_.front().text->setFocus(Qt::OtherFocusReason);
        fields_.front().text->selectAll();
    }
    // Centred on the screen with its frame, which is known once the window is shown.
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Draws one group box with its rows. The status group is a single StatusEditor working on its own
// copy of the table, so it adds nothing to fields_.
void Form2::buildGroup(const OptionsGroupLayout& group, const TwipScale& scale) {
    if (group.group == OptionsGroup::StatusMessages) {
        statusEditor_ = makeChild<StatusEditor>(this, running_, scale);
        statusEditor_->setTitle(fromAnsi(group.caption));
        statusEditor_->setGeometry(pixelsOf(scale, group.place));
        return;
    }
    auto* box = makeChild<QGroupBox>(this, fromAnsi(group.caption));
    box->setGeometry(pixelsOf(scale, group.place));
    // Rows are taken in tab order and filtered by group, so fields_ runs group by group, and by
    // tab order within each group.
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->options.group == group.group) {
            addField(box, *row, scale);
        }
    }
}

// Creates the widget for one row and records it. A check box sets `check` alone, a text or
// password field sets `text` alone, and the device list sets both `devices` and `text`. The other
// methods tell the kinds apart by which pointers are null.
void Form2::addField(QWidget* group, const SettingRow& row, const TwipScale& scale) {
    const OptionsPlacement& placement = row.options;
    Field field{.row = &row};
    QWidget* widget = nullptr;
    if (placement.control == OptionsControl::CheckBox) {
        field.check = makeChild<QCheckBox>(group, fromAnsi(placement.label));
        widget = field.check;
    } else {
        auto* label = makeChild<QLabel>(group, fromAnsi(placement.label));
        label->setGeometry(pixelsOf(scale, placement.labelPlace));
        if (placement.control == OptionsControl::DeviceList) {
            field.devices = makeChild<QComboBox>(group);
            field.devices->setEditable(true);
            // Without this, pressing Enter in the editable list would add the typed text to its
            // items.
            field.devices->setInsertPolicy(QComboBox::NoInsert);
            // The line edit exists only once the combo box is editable, so setEditable(true) has
            // to come first. Recording it as `text` lets the device list share the code for typing
            // limits, focus and display.
            field.text = field.devices->lineEdit();
            widget = field.devices;
        } else {
            field.text = makeChild<SelectAllLineEdit>(group);
            widget = field.text;
        }
        // A length of 0 or less means that typing is not limited.
        if (row.maxLength > 0) {
            limitTyping(*field.text, row.maxLength);
        }
        if (placement.control == OptionsControl::Password) {
            showAsPassword(field.text);
        }
    }
    widget->setObjectName(fromAnsi(placement.name));
    widget->setGeometry(pixelsOf(scale, placement.place));
    if (!placement.toolTip.empty()) {
        widget->setToolTip(fromAnsi(placement.toolTip));
    }
    fields_.push_back(field);
}

void Form2::buildButtons(const TwipScale& scale) {
    for (const OptionsButtonLayout& layout : optionsDialogLayout().buttons) {
        auto* button = makeChild<QPushButton>(this, fromAnsi(layout.caption));
        button->setObjectName(fromAnsi(layout.name));
        button->setGeometry(pixelsOf(scale, layout.place));
        switch (layout.button) {
            case OptionsButton::Defaults:
                connect(button, &QPushButton::clicked, this,
                        [this] { controller_.Command3_Click(); });
                break;
            case OptionsButton::Ok:
                // Enter presses OK while no other button takes it. The click itself does not close
                // the dialog; acceptance comes through finish(true).
                button->setDefault(true);
                connect(button, &QPushButton::clicked, this,
                        [this] { controller_.Command1_Click(); });
                break;
            case OptionsButton::Cancel:
                // Cancel, Esc and the close box all leave settingsOK false.
                connect(button, &QPushButton::clicked, this, &QDialog::reject);
                break;
        }
    }
}

// Works in three steps whose order matters: offer the devices, load the values, then listen for
// changes of the port.
void Form2::loadFields() {
    for (const Field& field : fields_) {
        if (field.devices == nullptr) {
            continue;
        }
        for (const SerialDevice& device : services_.listDevices()) {
            field.devices->addItem(fromAnsi(device.path));
            if (!device.node.empty()) {
                // addItem() appends, so the new item is at count - 1: after the third item the
                // count is 3 and its index 2.
                field.devices->setItemData(field.devices->count() - 1, fromAnsi(device.node),
                                           Qt::ToolTipRole);
            }
        }
    }
    // The first item added to an empty combo box becomes its current text, so the settings are
    // loaded after the items and not before.
    controller_.loadFields();
    if (const Field* port = fieldOf("COM", "Port")) {
        // Connected after the load, so filling in the port does not call showDefaultDevice() from
        // here; later changes, typed or set by the program, do.
        connect(port->text, &QLineEdit::textChanged, this,
                [this] { controller_.showDefaultDevice(); });
    }
}

// Compares addresses, not contents, so `row` must point into the same table the fields were built
// from. The result points into fields_, which grows only during construction, and is null when the
// row has no widget.
const Form2::Field* Form2::fieldOf(const SettingRow* row) const {
    const auto field =
        std::ranges::find_if(fields_, [row](const Field& each) { return each.row == row; });
    return field == fields_.end() ? nullptr : &*field;
}

const Form2::Field* Form2::fieldOf(std::string_view section, std::string_view key) const {
    // An unknown section or key that yields a null row matches no field, because each recorded row
    // is a real address.
    return fieldOf(findSettingRow(section, key));
}

// Collects what the widgets show now, without checking it or changing the running settings. Text
// goes back to the single-byte form on the way.
OptionsFields Form2::readFields() const {
    OptionsFields values;
    for (const Field& field : fields_) {
        if (field.check != nullptr) {
            values.setChecked(*field.row, field.check->isChecked());
        } else if (field.devices != nullptr) {
            // For an editable list this is the text in its edit line, so a device that is not
            // among the items is returned as typed.
            values.text(*field.row) = toAnsi(field.devices->currentText());
        } else {
            values.text(*field.row) = textOf(field.text);
        }
    }
    return values;
}

// A row without a text widget, such as a check box, is passed over silently.
void Form2::showText(const SettingRow& row, const std::string& text) {
    if (const Field* field = fieldOf(&row); field != nullptr && field->text != nullptr) {
        setWholeText(*field->text, fromAnsi(text));
    }
}

void Form2::showChecked(const SettingRow& row, bool checked) {
    if (const Field* field = fieldOf(&row); field != nullptr && field->check != nullptr) {
        field->check->setEnabled(true);
        field->check->setChecked(checked);
    }
}

void Form2::focusField(const SettingRow& row, bool selectAll) {
    const Field* field = fieldOf(&row);
    if (field == nullptr || field->text == nullptr) {
        return;
    }
    field->text->setFocus(Qt::OtherFocusReason);
    // Needed for the device list, whose own line edit is not a SelectAllLineEdit, and for a field
    // that already has the focus and so gets no focus event.
    if (selectAll) {
        field->text->selectAll();
    }
}

// A placeholder is seen only while the field is empty and is not part of its text, so readFields()
// still returns an empty device.
void Form2::showDevicePlaceholder(const std::string& device) {
    if (const Field* field = fieldOf("COM", "Device"); field != nullptr && field->text != nullptr) {
        field->text->setPlaceholderText(fromAnsi(device));
    }
}

// Relies on the layout having a status group, since building that group is what sets
// statusEditor_.
void Form2::storeStatusRows() {
    statusEditor_->storeRows();
}

// Writes the working copy, not the widgets, so storeStatusRows() must run first or the edits on
// the visible page are left out.
void Form2::saveStatusRows(Settings& running) {
    statusEditor_->saveInto(running);
}

void Form2::showBusy(const std::string& caption, bool busy) {
    setWindowTitle(fromAnsi(caption));
    if (busy) {
        // Override cursors form a stack, so each call with `busy` true needs one with false: after
        // two of the first and one of the second, the wait cursor stays.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void Form2::finish(bool accepted) {
    if (accepted) {
        accept();
    } else {
        reject();
    }
}

}  // namespace mvs
