/*
 * Holds the table of setting rows to the rules that the dialog, the checks and the save rely on.
 * The same rows are reached in several orders: as stored, by tab place, by check place and by save
 * place. The tests walk each order and use sets to find two rows that claim the same place. The
 * others compare the rows with the dialog layout, with the entries made for the file and with a
 * default Settings object. A new row has to satisfy all of these at once.
 */
#include "core/settings/settings_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "fakes/recording_log.h"

namespace mvs {
namespace {

// Takes the place of inner as measured from the corner of outer, so outer.left and outer.top play
// no part. Touching the edge is allowed: with an outer width of 1000, a left of 900 and a width of
// 100 fit, a width of 101 does not.
bool inside(const TwipRect& inner, const TwipRect& outer) {
    return inner.left >= 0 && inner.top >= 0 && inner.left + inner.width <= outer.width &&
           inner.top + inner.height <= outer.height;
}

TEST(SettingsSchemaTest, EveryOptionsFieldHasItsOwnNameTabPlaceAndRoomInItsGroup) {
    std::set<std::string_view> names;
    std::set<int> tabPlaces;
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        SCOPED_TRACE(row->name());
        const OptionsPlacement& field = row->options;
        // insert() reports false in its second member when the value was already there, which is
        // how a repeated name or tab place shows up.
        EXPECT_TRUE(names.insert(field.name).second) << "a second control named " << field.name;
        EXPECT_TRUE(tabPlaces.insert(field.tabIndex).second);
        EXPECT_GT(field.tabIndex, 0);
        EXPECT_FALSE(field.label.empty());
        // A flag is edited by a check box and nothing else is.
        EXPECT_EQ(row->kind == SettingKind::Flag, field.control == OptionsControl::CheckBox);
        EXPECT_EQ(row->kind == SettingKind::Password, field.control == OptionsControl::Password);
        if (field.control != OptionsControl::CheckBox) {
            EXPECT_GT(row->maxLength, 0) << "the operator can type without end";
        }
        const auto group = std::ranges::find(optionsDialogLayout().groups, field.group,
                                             &OptionsGroupLayout::group);
        // Must stop the test here, as the checks below read through the iterator.
        ASSERT_NE(group, optionsDialogLayout().groups.end());
        EXPECT_NE(field.group, OptionsGroup::StatusMessages) << "that group has its own editor";
        EXPECT_TRUE(inside(field.place, group->place)) << "the field leaves its group";
        if (field.control != OptionsControl::CheckBox) {
            EXPECT_TRUE(inside(field.labelPlace, group->place)) << "the label leaves its group";
        }
    }
    EXPECT_GE(names.size(), 13U) << "the thirteen fields the dialog has always had";
}

TEST(SettingsSchemaTest, EveryRuleOfAnOptionsFieldHasItsOwnPlaceInTheCheckOrder) {
    std::set<int> places;
    for (const SettingRow* row : settingRowsInCheckOrder()) {
        SCOPED_TRACE(row->name());
        // A row counts as checked when it has at least one of the three kinds of rule. Rows
        // without a rule, or without a control in the dialog, may leave their place at 0.
        const bool checked = row->required || row->range || row->textRule;
        if (checked && row->options.control != OptionsControl::None) {
            EXPECT_GT(row->checkOrder, 0);
        }
        // Places must differ among all rows that have one, also those that are not in the dialog.
        if (row->checkOrder > 0) {
            EXPECT_TRUE(places.insert(row->checkOrder).second);
        }
    }
    // Those without a place come last, so a rule is never skipped for want of one.
    const auto rows = settingRowsInCheckOrder();
    // Finds the first row without a place, after which no placed row may follow. Places 1, 2, 5,
    // 0, 0 pass, and 1, 0, 2 fail.
    const auto firstUnplaced =
        std::ranges::find_if(rows, [](const SettingRow* row) { return row->checkOrder == 0; });
    EXPECT_TRUE(std::all_of(firstUnplaced, rows.end(),
                            [](const SettingRow* row) { return row->checkOrder == 0; }));
    EXPECT_EQ(rows.size(), settingRows().size());
}

TEST(SettingsSchemaTest, TheDialogsGroupsAndButtonsFitItsWindow) {
    const OptionsDialogLayout& layout = optionsDialogLayout();
    // The window starts at 0, 0 because the groups and buttons are placed relative to it.
    const TwipRect window{0, 0, layout.width, layout.height};
    for (const OptionsGroupLayout& group : layout.groups) {
        EXPECT_TRUE(inside(group.place, window)) << group.caption;
    }
    for (const OptionsButtonLayout& button : layout.buttons) {
        EXPECT_TRUE(inside(button.place, window)) << button.caption;
    }
}

TEST(SettingsSchemaTest, TheSaveWritesEveryRowOnceInItsPlace) {
    std::set<int> places;
    for (const SettingRow& row : settingRows()) {
        EXPECT_TRUE(places.insert(row.saveOrder).second) << row.name() << " shares its place";
        EXPECT_TRUE(row.get != nullptr && row.set != nullptr) << row.name();
    }
    // With no place used twice, a lowest of 1 and a highest equal to the number of rows leave no
    // gap. Three rows at 1, 2 and 4 would fail, since 4 is not 3.
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), static_cast<int>(settingRows().size()));

    test::RecordingLog log;
    // The filter accepts every row, so none is left out and entry i can be compared with save
    // place i + 1.
    const auto entries = settingsFileEntries(
        Settings::defaults(), PasswordKey::factoryDefault(), [](const SettingRow&) { return true; },
        log);
    // More entries than rows are allowed, but the rows must come first.
    ASSERT_GE(entries.size(), settingRowsInSaveOrder().size());
    for (std::size_t i = 0; i < settingRowsInSaveOrder().size(); ++i) {
        const SettingRow* row = settingRowsInSaveOrder()[i];
        ASSERT_NE(row, nullptr) << "save place " << i + 1 << " is empty";
        EXPECT_EQ(entries[i].section + "/" + entries[i].key, row->name());
    }
}

TEST(SettingsSchemaTest, ANewSettingsHoldsEveryDefaultAndReadsItBackThroughTheRow) {
    const Settings settings;
    for (const SettingRow& row : settingRows()) {
        // Compares texts: the getter has to give the value in the same spelling as the default in
        // the table.
        EXPECT_EQ(row.get(settings), row.defaultValue) << row.name();
    }
    // These look at the typed members directly, so a getter and a default that are wrong in the
    // same way do not hide each other.
    EXPECT_EQ(settings.comPort, 1);
    EXPECT_EQ(settings.serverPort[1], 3607);
    EXPECT_TRUE(settings.version2);
    EXPECT_EQ(settings.statusText[224], "Emergency");
}

TEST(SettingsSchemaTest, RowsAreFoundByTheirNamesInAnyCase) {
    const SettingRow* row = findSettingRow("server2", "tcp PORT");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name(), "Server2/TCP Port");
    EXPECT_EQ(findSettingRow("Server2", "Port"), nullptr);
    EXPECT_EQ(findSettingRow("Messages", "Status1"), nullptr) << "the status table has own rules";
}

}  // namespace
}  // namespace mvs
