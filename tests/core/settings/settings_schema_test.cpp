#include "core/settings/settings_schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "fakes/recording_log.h"

namespace mvs {
namespace {

using F = OptionsField;

TEST(SettingsSchemaTest, EveryOptionsTextFieldEditsExactlyOneRow) {
    for (const F field :
         {F::ComPort, F::ComSettings, F::ComDevice, F::PrimaryAddress, F::PrimaryPort,
          F::PrimaryPassword, F::EmailAddress, F::EmailPort, F::EmailPassword, F::StatusTimeout}) {
        int rows = 0;
        for (const SettingRow& row : settingRows()) {
            rows += row.field == field ? 1 : 0;
        }
        EXPECT_EQ(rows, 1) << "field " << static_cast<int>(field);
        EXPECT_EQ(settingRowOf(field).field, field);
    }
}

TEST(SettingsSchemaTest, TheSaveWritesEveryRowOnceInItsPlace) {
    std::set<int> places;
    for (const SettingRow& row : settingRows()) {
        EXPECT_TRUE(places.insert(row.saveOrder).second) << row.name() << " shares its place";
        EXPECT_TRUE(row.get != nullptr && row.set != nullptr) << row.name();
    }
    EXPECT_EQ(*places.begin(), 1);
    EXPECT_EQ(*places.rbegin(), static_cast<int>(settingRows().size()));

    test::RecordingLog log;
    const auto entries = settingsFileEntries(
        Settings::defaults(), PasswordKey::factoryDefault(), [](const SettingRow&) { return true; },
        log);
    ASSERT_GE(entries.size(), settingRowsInSaveOrder().size());
    for (std::size_t i = 0; i < settingRowsInSaveOrder().size(); ++i) {
        const SettingRow& row = *settingRowsInSaveOrder()[i];
        EXPECT_EQ(entries[i].section + "/" + entries[i].key, row.name());
    }
}

TEST(SettingsSchemaTest, ANewSettingsHoldsEveryDefaultAndReadsItBackThroughTheRow) {
    const Settings settings;
    for (const SettingRow& row : settingRows()) {
        EXPECT_EQ(row.get(settings), row.defaultValue) << row.name();
    }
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
