#include "core/settings/options_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "core/settings/status_pages.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"

namespace mvs {

std::ostream& operator<<(std::ostream& out, const OptionsRejection& rejection) {
    return out << "problem " << static_cast<int>(rejection.problem) << ", field "
               << static_cast<int>(rejection.field) << ", \"" << rejection.message << "\"";
}

namespace {

/// Fields that pass every check.
OptionsFields validFields() {
    Settings settings;
    settings.serverPassword = {"secret", ""};
    return optionsFieldsOf(settings);
}

OptionsRejection empty(OptionsField field) {
    return {OptionsProblem::EmptyField, field, ""};
}
OptionsRejection invalid(OptionsField field, const char* message) {
    return {OptionsProblem::InvalidNumber, field, message};
}

constexpr const char* kPortMessage = "Invalid Port Number Entered";
constexpr const char* kComMessage = "Invalid COM Port Number Entered";
constexpr const char* kTimeoutMessage = "Invalid Timeout Entered";

// --- Blank fields: checked first, in a fixed order, before any number. ---

struct BlankCase {
    std::string name;
    std::vector<std::pair<OptionsField, std::string>> changes;
    std::optional<OptionsRejection> expected;
};

class BlankFieldTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankFieldTest, FirstBlankFieldInOrderIsReported) {
    OptionsFields fields = validFields();
    for (const auto& [field, text] : GetParam().changes) {
        fields.text(field) = text;
    }
    EXPECT_EQ(checkOptions(fields), GetParam().expected);
}

using F = OptionsField;
INSTANTIATE_TEST_SUITE_P(
    Order, BlankFieldTest,
    ::testing::Values(
        BlankCase{"EverythingBlankReportsThePasswordFirst",
                  {{F::PrimaryPassword, ""},
                   {F::PrimaryAddress, ""},
                   {F::PrimaryPort, ""},
                   {F::ComSettings, ""},
                   {F::ComPort, ""},
                   {F::StatusTimeout, ""}},
                  empty(F::PrimaryPassword)},
        BlankCase{"PasswordOfBlanksOnly", {{F::PrimaryPassword, "   "}}, empty(F::PrimaryPassword)},
        BlankCase{"AddressBeforePort",
                  {{F::PrimaryAddress, " "}, {F::PrimaryPort, ""}},
                  empty(F::PrimaryAddress)},
        BlankCase{"PortBeforeComSettings",
                  {{F::PrimaryPort, ""}, {F::ComSettings, ""}},
                  empty(F::PrimaryPort)},
        BlankCase{"ComSettingsBeforeComPort",
                  {{F::ComSettings, ""}, {F::ComPort, ""}},
                  empty(F::ComSettings)},
        BlankCase{
            "ComPortBeforeTimeout", {{F::ComPort, ""}, {F::StatusTimeout, ""}}, empty(F::ComPort)},
        BlankCase{"TimeoutAlone", {{F::StatusTimeout, "  "}}, empty(F::StatusTimeout)},
        BlankCase{"BlankBeatsAnEarlierBadNumber",
                  {{F::PrimaryPort, "abc"}, {F::StatusTimeout, ""}},
                  empty(F::StatusTimeout)},
        BlankCase{"EmailAddressAndPasswordMayBeBlank",
                  {{F::EmailAddress, ""}, {F::EmailPassword, ""}},
                  std::nullopt},
        BlankCase{"BlankEmailPortIsABadNumber",
                  {{F::EmailPort, ""}},
                  invalid(F::EmailPort, kPortMessage)},
        BlankCase{"DeviceMayBeBlank", {{F::ComDevice, ""}}, std::nullopt}),
    test::ParamName{});

// --- Number fields: each range at its edges, as a whole and field by field. ---

struct NumberCase {
    std::string name;
    OptionsField field;
    std::string text;
    const char* message;  ///< nullptr when accepted
};

class NumberFieldTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldTest, RangeDecidesWithTheFieldsMessage) {
    const NumberCase& row = GetParam();
    const std::optional<OptionsRejection> expected =
        row.message == nullptr ? std::nullopt : std::optional(invalid(row.field, row.message));
    OptionsFields fields = validFields();
    fields.text(row.field) = row.text;
    EXPECT_EQ(checkOptions(fields), expected);
    EXPECT_EQ(checkOptionsField(row.field, row.text), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, NumberFieldTest,
    ::testing::Values(
        NumberCase{"PortZero", F::PrimaryPort, "0", kPortMessage},
        NumberCase{"PortOne", F::PrimaryPort, "1", nullptr},
        NumberCase{"PortTop", F::PrimaryPort, "65535", nullptr},
        NumberCase{"PortAboveTop", F::PrimaryPort, "65536", kPortMessage},
        NumberCase{"PortNegative", F::PrimaryPort, "-1", kPortMessage},
        NumberCase{"PortText", F::PrimaryPort, "abc", kPortMessage},
        NumberCase{"PortWithTrailingText", F::PrimaryPort, "12abc", kPortMessage},
        NumberCase{"PortWithBlanksAround", F::PrimaryPort, " 80 ", nullptr},
        NumberCase{"PortHalfRoundsToEvenZero", F::PrimaryPort, "0.5", kPortMessage},
        NumberCase{"PortHalfRoundsUpToTwo", F::PrimaryPort, "1.5", nullptr},
        NumberCase{"PortBeyond64Bits", F::PrimaryPort, "99999999999999999999", kPortMessage},
        NumberCase{"EmailPortAboveTop", F::EmailPort, "65536", kPortMessage},
        NumberCase{"EmailPortZero", F::EmailPort, "0", kPortMessage},
        NumberCase{"EmailPortOne", F::EmailPort, "1", nullptr},
        NumberCase{"ComZero", F::ComPort, "0", kComMessage},
        NumberCase{"ComOne", F::ComPort, "1", nullptr},
        NumberCase{"ComTop", F::ComPort, "255", nullptr},
        NumberCase{"ComAboveTop", F::ComPort, "256", kComMessage},
        NumberCase{"ComText", F::ComPort, "x", kComMessage},
        NumberCase{"TimeoutMinusOne", F::StatusTimeout, "-1", kTimeoutMessage},
        NumberCase{"TimeoutZero", F::StatusTimeout, "0", nullptr},
        NumberCase{"TimeoutTop", F::StatusTimeout, "999", nullptr},
        NumberCase{"TimeoutAboveTop", F::StatusTimeout, "1000", kTimeoutMessage},
        NumberCase{"TimeoutRoundsOverTheTop", F::StatusTimeout, "999.5", kTimeoutMessage},
        NumberCase{"TimeoutNegativeHalfIsZero", F::StatusTimeout, "-0.5", nullptr},
        NumberCase{"TimeoutText", F::StatusTimeout, "x", kTimeoutMessage},
        NumberCase{"TimeoutTwoAndAHalf", F::StatusTimeout, "2.5", nullptr}),
    test::ParamName{});

TEST(OptionsCheckTest, NumbersAreCheckedInTheDialogsOrder) {
    OptionsFields fields = validFields();
    fields.statusTimeout = "1000";
    fields.comPort = "256";
    fields.emailPort = "0";
    fields.primaryPort = "65536";
    EXPECT_EQ(checkOptions(fields), invalid(F::PrimaryPort, kPortMessage));
    fields.primaryPort = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::EmailPort, kPortMessage));
    fields.emailPort = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::ComPort, kComMessage));
    fields.comPort = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::StatusTimeout, kTimeoutMessage));
}

TEST(OptionsCheckTest, FieldsWithoutRulesPassAlone) {
    EXPECT_EQ(checkOptionsField(F::EmailAddress, ""), std::nullopt);
    EXPECT_EQ(checkOptionsField(F::ComDevice, "anything"), std::nullopt);
    EXPECT_EQ(checkOptionsField(F::ComSettings, ""), empty(F::ComSettings));
}

struct ValueCase {
    std::string name;
    OptionsField field;
    std::string text;
    std::optional<std::int64_t> value;
};

class FieldNumberTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FieldNumberTest, ReadsAsTheDialogDoes) {
    EXPECT_EQ(optionsFieldNumber(GetParam().field, GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FieldNumberTest,
    ::testing::Values(ValueCase{"HalfToEvenDown", F::StatusTimeout, "2.5", 2},
                      ValueCase{"HalfToEvenUp", F::StatusTimeout, "3.5", 4},
                      ValueCase{"BlanksAround", F::ComPort, "  12 ", 12},
                      ValueCase{"SignedNumber", F::PrimaryPort, "+7", 7},
                      ValueCase{"TextCountsAsZero", F::PrimaryPort, "abc", 0},
                      ValueCase{"TrailingTextIsNoNumber", F::ComPort, "12abc", 0},
                      ValueCase{"TimeoutTextCountsAsMinusOne", F::StatusTimeout, "x", -1},
                      ValueCase{"BlankTimeoutCountsAsMinusOne", F::StatusTimeout, "", -1},
                      ValueCase{"TextFieldHoldsNoNumber", F::PrimaryAddress, "5", std::nullopt}),
    test::ParamName{});

// --- The e-mail server must differ from the primary one when it is in use. ---

struct EmailCase {
    std::string name;
    bool separateEmail;
    std::string address;
    std::string port;
    std::string password;
    bool rejected;
};

class SameEmailServerTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(SameEmailServerTest, OneDifferingCharacterLetsItThrough) {
    OptionsFields fields = validFields();
    fields.primaryAddress = "10.0.0.1";
    fields.primaryPort = "3607";
    fields.primaryPassword = "pw";
    fields.separateEmail = GetParam().separateEmail;
    fields.emailAddress = GetParam().address;
    fields.emailPort = GetParam().port;
    fields.emailPassword = GetParam().password;
    const auto result = checkOptions(fields);
    if (GetParam().rejected) {
        EXPECT_EQ(result, (OptionsRejection{OptionsProblem::SameEmailServer, F::EmailAddress,
                                            "Email Zantor must be different from primary Zantor"}));
    } else {
        EXPECT_EQ(result, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SameEmailServerTest,
    ::testing::Values(EmailCase{"AllThreeEqual", true, "10.0.0.1", "3607", "pw", true},
                      EmailCase{"NotInUse", false, "10.0.0.1", "3607", "pw", false},
                      EmailCase{"AddressDiffers", true, "10.0.0.2", "3607", "pw", false},
                      EmailCase{"PortDiffers", true, "10.0.0.1", "3608", "pw", false},
                      EmailCase{"PortSameNumberOtherText", true, "10.0.0.1", " 3607", "pw", false},
                      EmailCase{"PasswordDiffersInCase", true, "10.0.0.1", "3607", "PW", false},
                      EmailCase{"PasswordTrailingBlank", true, "10.0.0.1", "3607", "pw ", false}),
    test::ParamName{});

// --- Accepted fields reach the running settings. ---

TEST(ApplyOptionsTest, NumbersAreReadAndTextsKeptAsTyped) {
    Settings settings = Settings::defaults();
    settings.statusText[5] = "Kept";
    OptionsFields fields = validFields();
    fields.comPort = "3";
    fields.comSettings = "19200,e,7,1";
    fields.comDevice = "  /dev/ttyUSB0 ";
    fields.debugMode = true;
    fields.version2 = false;
    fields.primaryAddress = " host ";
    fields.primaryPort = "4000.5";
    fields.primaryPassword = "pw ";
    fields.separateEmail = true;
    fields.emailAddress = "mail";
    fields.emailPort = "4001";
    fields.emailPassword = "m";
    fields.statusTimeout = "2.5";
    ASSERT_EQ(checkOptions(fields), std::nullopt);

    applyOptions(fields, settings);

    EXPECT_EQ(settings.comPort, 3);
    EXPECT_EQ(settings.comSettings, "19200,e,7,1");
    EXPECT_EQ(settings.comDevice, "/dev/ttyUSB0");
    EXPECT_TRUE(settings.debugMode);
    EXPECT_FALSE(settings.version2);
    EXPECT_EQ(settings.serverIP[0], " host ");
    EXPECT_EQ(settings.serverPort[0], 4000);
    EXPECT_EQ(settings.serverPassword[0], "pw ");
    EXPECT_TRUE(settings.separateEmail);
    EXPECT_EQ(settings.serverIP[1], "mail");
    EXPECT_EQ(settings.serverPort[1], 4001);
    EXPECT_EQ(settings.serverPassword[1], "m");
    EXPECT_EQ(settings.statusTimeout, 2);
    EXPECT_EQ(settings.statusText[5], "Kept");
}

TEST(ApplyOptionsTest, FieldsOfTheSettingsGiveTheSettingsBack) {
    Settings settings = Settings::defaults();
    settings.comPort = 255;
    settings.comDevice = "/dev/serial/by-id/usb-x";
    settings.serverPassword = {"a", "b"};
    settings.serverPort = {1, 65535};
    settings.statusTimeout = 0;
    settings.separateEmail = true;
    settings.debugMode = true;
    Settings copy = Settings::defaults();
    applyOptions(optionsFieldsOf(settings), copy);
    EXPECT_EQ(copy, settings);
}

// --- Pages of the status message table. ---

struct PageCase {
    std::string name;
    int page;
    int row;
    int number;
};

class StatusPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(StatusPageTest, RowShowsItsNumber) {
    EXPECT_EQ(statusNumberOnPage(GetParam().page, GetParam().row), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Rows, StatusPageTest,
                         ::testing::Values(PageCase{"FirstRow", 0, 0, 1},
                                           PageCase{"FirstPageLastRow", 0, 9, 10},
                                           PageCase{"Page19LastRow", 19, 9, 200},
                                           PageCase{"LastPageFirstRow", 20, 0, 201},
                                           PageCase{"LastOrdinaryNumber", 20, 6, 207},
                                           PageCase{"JumpsOverTheGap", 20, 7, 224},
                                           PageCase{"LastRow", 20, 9, 226}),
                         test::ParamName{});

TEST(StatusPageTest, PagesHoldEveryTableNumberOnce) {
    std::set<int> seen;
    for (int page = 0; page <= kStatusLastPage; ++page) {
        for (int row = 0; row < kStatusRowsPerPage; ++row) {
            const int n = statusNumberOnPage(page, row);
            EXPECT_TRUE(isStatusTableNumber(n)) << n;
            EXPECT_TRUE(seen.insert(n).second) << n;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kEditableStatusCount));
}

}  // namespace
}  // namespace mvs
