// Every settings row against both ways of setting it: the Options dialog (typed into its field,
// then OK) and the command line's --set. For each row the values at and past its bounds, a good
// value and a blank one where the row requires a value: both must accept and refuse the same.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/setting_assignment.h"
#include "core/settings/settings_schema.h"
#include "ui/options_dialog_controls.h"
#include "ui/options_dialog_fixture.h"
#include "ui/typing_limit.h"

namespace mvs {
namespace {

struct ValueCase {
    std::string value;
    bool accepted;
};

/// The values that probe a row's rule, with what the rule must say of each.
std::vector<ValueCase> probesOf(const SettingRow& row) {
    std::vector<ValueCase> probes;
    if (row.range) {
        const NumberRange& range = *row.range;
        probes.push_back({std::to_string(range.min), true});
        probes.push_back({std::to_string(range.max), true});
        probes.push_back({std::to_string(range.min - 1), false});
        probes.push_back({std::to_string(range.max + 1), false});
        probes.push_back({"x", range.notNumeric >= range.min && range.notNumeric <= range.max});
    }
    if (row.textRule) {
        // An IP address is the one rule of this kind so far.
        probes.push_back({"::1", true});
        probes.push_back({"not an address", false});
        probes.push_back({"  ", false});
    } else if (row.kind == SettingKind::Text || row.kind == SettingKind::Path) {
        // What a reader of the settings file takes of a value, and one character more.
        probes.push_back({std::string(127, 'a'), true});
        probes.push_back({std::string(128, 'a'), false});
    }
    if (!row.defaultValue.empty()) {
        probes.push_back({std::string(row.defaultValue), true});
    }
    const bool blankFits = !row.range || (row.range->notNumeric >= row.range->min &&
                                          row.range->notNumeric <= row.range->max);
    probes.push_back({"", !row.required && blankFits});
    if (!row.textRule) {
        probes.push_back({"  ", !row.required && blankFits});
    }
    return probes;
}

/// The rows a value is typed into: flags are check boxes, passwords have a command of their own.
bool takesTypedValues(const SettingRow& row) {
    return row.kind != SettingKind::Flag && row.kind != SettingKind::Password;
}

class OptionsRowsTest : public test::Form2Fixture {
protected:
    /// Whether OK takes `value` in the row's field; a refused value is left focused.
    bool dialogAccepts(const SettingRow& row, const std::string& value) {
        infos.clear();
        beeps.clear();
        open();
        QLineEdit* edit = fieldOf(row);
        // Put in whole, as a value loaded from the file is: the typing limit is not the rule.
        setWholeText(*edit, fromAnsi(value));
        clickOk();
        if (!dialog->settingsOK()) {
            // A list's text field passes its focus to the list.
            QWidget* focusTaker = edit->focusProxy() != nullptr ? edit->focusProxy() : edit;
            EXPECT_EQ(QApplication::focusWidget(), focusTaker) << "the refused field has the focus";
            EXPECT_EQ(infos.size() + beeps.size(), 1U) << "the operator is told once";
        }
        const bool accepted = dialog->settingsOK();
        dialog.reset();
        return accepted;
    }

    QLineEdit* fieldOf(const SettingRow& row) {
        const QString name = fromAnsi(row.options.name);
        if (row.options.control == OptionsControl::DeviceList) {
            return dialog->findChild<QComboBox*>(name)->lineEdit();
        }
        return dialog->findChild<QLineEdit*>(name);
    }

    [[nodiscard]] bool setAccepts(const SettingRow& row, const std::string& value) const {
        const SettingsChange change = checkSettingAssignments(
            {{std::string(row.section), std::string(row.key), value}}, running);
        return change.entries.has_value();
    }
};

TEST_F(OptionsRowsTest, TheDialogAndSetAcceptAndRefuseTheSameValues) {
    int dialogRows = 0;
    for (const SettingRow& row : settingRows()) {
        if (!takesTypedValues(row)) {
            continue;
        }
        const bool inDialog = row.options.control != OptionsControl::None;
        dialogRows += inDialog ? 1 : 0;
        for (const ValueCase& probe : probesOf(row)) {
            SCOPED_TRACE(row.name() + "=\"" + probe.value + "\"");
            EXPECT_EQ(setAccepts(row, probe.value), probe.accepted) << "--set";
            if (inDialog) {
                EXPECT_EQ(dialogAccepts(row, probe.value), probe.accepted) << "Options dialog";
            }
        }
    }
    EXPECT_GE(dialogRows, 8) << "the typed fields the dialog has always had were tried";
}

TEST_F(OptionsRowsTest, EachFieldHasItsRowsTypingLimit) {
    open();
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->options.control != OptionsControl::CheckBox) {
            EXPECT_EQ(typingLimitOf(*fieldOf(*row)), row->maxLength) << row->name();
        }
    }
}

TEST_F(OptionsRowsTest, TheTabKeyVisitsTheFieldsInTheRowsOrder) {
    open();
    std::vector<QString> visited;
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    for (QWidget* widget = first; widget != nullptr;) {
        visited.push_back(widget->objectName());
        QTest::keyClick(widget, Qt::Key_Tab);
        widget = QApplication::focusWidget();
        if (widget == first || visited.size() > 100) {
            break;
        }
    }
    std::vector<QString> expected;
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        expected.push_back(fromAnsi(row->options.name));
    }
    std::vector<QString> fieldsVisited;
    for (const QString& name : visited) {
        if (std::ranges::find(expected, name) != expected.end()) {
            fieldsVisited.push_back(name);
        }
    }
    EXPECT_EQ(fieldsVisited, expected);
}

}  // namespace
}  // namespace mvs
