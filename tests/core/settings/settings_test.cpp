#include "core/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "fakes/counting_file_store.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "fakes/settings_file_keys.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using test::keysInFileOrder;
using test::readFile;
using test::RecordingLog;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<int> statusNumbers() {
    std::vector<int> numbers;
    for (int n = 1; n <= 207; ++n) {
        numbers.push_back(n);
    }
    numbers.insert(numbers.end(), {224, 225, 226});
    return numbers;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void givenFile(const std::string& text) { writeFile(file, text); }

    TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
    RecordingLog log;
    test::SystemFileStore files;
    SettingsStore store{file, log, files};
    PasswordKey key = PasswordKey::factoryDefault();
};

TEST_F(SettingsFileTest, WithoutAFileEveryDefaultApplies) {
    const Settings loaded = loadSettings(store, key);
    EXPECT_EQ(loaded, Settings::defaults());
    EXPECT_EQ(loaded.comPort, 1);
    EXPECT_EQ(loaded.comSettings, "9600,n,8,2");
    EXPECT_EQ(loaded.serverIP[1], "127.0.0.1");
    EXPECT_EQ(loaded.statusText[5], "Status=5");
    EXPECT_EQ(loaded.statusText[225], "Man-Down Emergency");
    EXPECT_TRUE(loaded.statusHigh[224]);
    EXPECT_FALSE(loaded.statusHigh[207]);
    EXPECT_EQ(loaded.statusText[0], "");
    EXPECT_EQ(loaded.statusText[208], "");
    EXPECT_TRUE(loaded.serverPassword[0].empty());
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(std::filesystem::exists(file)) << "loading writes nothing";
}

struct ComPortCase {
    const char* name;
    const char* stored;
    std::int16_t expected;
    const char* logLine;  ///< nullptr when nothing is logged
};

std::ostream& operator<<(std::ostream& out, const ComPortCase& c) {
    return out << c.name;
}

class ComPortTest : public SettingsFileTest, public ::testing::WithParamInterface<ComPortCase> {};

TEST_P(ComPortTest, APortBeyond16BitsIsAMainErrorAndReadsAsZero) {
    const ComPortCase& c = GetParam();
    givenFile(std::string("[COM]\r\nPort=") + c.stored + "\r\n");
    EXPECT_EQ(loadSettings(store, key).comPort, c.expected);
    if (c.logLine != nullptr) {
        EXPECT_THAT(log.lines, ElementsAre(c.logLine));
    } else {
        EXPECT_TRUE(log.lines.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ComPortTest,
    ::testing::Values(ComPortCase{"Largest", "32767", 32767, nullptr},
                      ComPortCase{"Smallest", "-32768", -32768, nullptr},
                      ComPortCase{"OneTooMany", "32768", 0,
                                  "<ERROR> Main (Overflow: COM Port 32768 does not fit 16 bits)"},
                      ComPortCase{"Beyond32Bits", "99999999999", 1,
                                  "<ERROR> GetSettingInt (Overflow in [COM] Port)"}),
    test::ParamName());

TEST_F(SettingsFileTest, ReadsHappenInStartUpOrder) {
    givenFile(
        "[COM]\r\nPort=1e20\r\n[Server]\r\nTCP Port=1e20\r\n[Server2]\r\nTCP Port=1e20\r\n"
        "[Status]\r\nTimeout=1e20\r\n");
    loadSettings(store, key);
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> GetSettingInt (Overflow in [COM] Port)",
                                       "<ERROR> GetSettingInt (Overflow in [Server] TCP Port)",
                                       "<ERROR> GetSettingInt (Overflow in [Server2] TCP Port)",
                                       "<ERROR> GetSettingInt (Overflow in [Status] Timeout)"));
}

TEST_F(SettingsFileTest, AMonitorPortBeyond32BitsIsReportedOnceByTheStart) {
    givenFile("[Monitor]\r\nAddress=::1\r\nPort=99999999999\r\n");
    // The start reads the monitoring first, then every setting.
    Settings monitor;
    loadMonitorSettings(store, monitor);
    const Settings loaded = loadSettings(store, key);
    EXPECT_EQ(monitor.monitorAddress, "::1");
    EXPECT_EQ(monitor.monitorPort, 0);
    EXPECT_EQ(loaded.monitorPort, 0);
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> GetSettingInt (Overflow in [Monitor] Port)"));
}

TEST_F(SettingsFileTest, ALoadReadsTheFileOnce) {
    givenFile("[COM]\r\nPort=2\r\n[Window]\r\nWidth=9000\r\n");
    test::CountingFileStore counted;
    SettingsStore countedStore(file, log, counted);
    EXPECT_EQ(loadSettings(countedStore, key).comPort, 2);
    EXPECT_EQ(counted.reads, 1);
    EXPECT_EQ(loadWindowPlacement(countedStore).width, 9000);
    EXPECT_EQ(counted.reads, 2);
}

struct EmgcCase {
    const char* name;
    int number;
    const char* stored;  ///< nullptr: no key
    bool high;
};

std::ostream& operator<<(std::ostream& out, const EmgcCase& c) {
    return out << c.name;
}

class EmgcTest : public SettingsFileTest, public ::testing::WithParamInterface<EmgcCase> {};

TEST_P(EmgcTest, OnlyTheExactTextFalseMarksAStatusNormal) {
    const EmgcCase& c = GetParam();
    givenFile(c.stored != nullptr
                  ? "[Messages]\r\nEmgc" + std::to_string(c.number) + "=" + c.stored + "\r\n"
                  : "[Messages]\r\n");
    EXPECT_EQ(loadSettings(store, key).statusHigh[static_cast<std::size_t>(c.number)], c.high);
}

INSTANTIATE_TEST_SUITE_P(Values, EmgcTest,
                         ::testing::Values(EmgcCase{"LowerCaseFalseIsHigh", 5, "false", true},
                                           EmgcCase{"UpperCaseFalseIsHigh", 5, "FALSE", true},
                                           EmgcCase{"ZeroIsHigh", 5, "0", true},
                                           EmgcCase{"FalseIsNormal", 5, "False", false},
                                           EmgcCase{"FalseWithBlanksIsNormal", 5, "  False ",
                                                    false},
                                           EmgcCase{"MissingIsNormal", 5, nullptr, false},
                                           EmgcCase{"EmptyIsNormal", 5, "", false},
                                           EmgcCase{"EmergencyDefaultsHigh", 224, nullptr, true},
                                           EmgcCase{"EmergencyEmptyIsHigh", 225, "", true},
                                           EmgcCase{"EmergencyFalseIsNormal", 226, "False", false}),
                         test::ParamName());

Settings customSettings() {
    Settings s = Settings::defaults();
    s.comPort = 4;
    s.debugMode = true;
    s.comSettings = "19200,e,7,1";
    s.version2 = false;
    s.serverPort = {4000, 4001};
    s.serverIP = {"10.0.0.1", "zantor.example"};
    s.serverPassword = {"prime pass", "mail"};
    s.separateEmail = true;
    s.statusTimeout = 120;
    s.statusText[1] = "On Duty";
    s.statusHigh[1] = true;
    s.statusText[226] = "All Clear";
    s.statusHigh[226] = false;
    return s;
}

TEST_F(SettingsFileTest, WhatASaveWritesLoadsBack) {
    const Settings saved = customSettings();
    ASSERT_TRUE(saveSettings(store, key, saved));
    EXPECT_EQ(loadSettings(store, key), saved);
    if (test::systemShowsFileAccess()) {
        EXPECT_TRUE(test::isPrivateFile(file))
            << "a new settings file may hold password cipher text";
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SettingsFileTest, ASaveWritesTheKeysInTheOptionsDialogsOrder) {
    std::vector<std::string> expected = {"COM/Port",           "COM/Debug",
                                         "COM/Settings",       "Server/IP Address",
                                         "Server/TCP Port",    "Server/Password",
                                         "Server2/IP Address", "Server2/TCP Port",
                                         "Server2/Password",   "Server/SeparateEmail",
                                         "Status/Timeout",     "COM/Version2"};
    for (const int n : statusNumbers()) {
        expected.push_back("Messages/Status" + std::to_string(n));
        expected.push_back("Messages/Emgc" + std::to_string(n));
    }
    std::vector<std::string> written;
    const auto inNoFile = [](const SettingRow&) { return false; };
    for (const SettingEntry& entry : settingsFileEntries(customSettings(), key, inNoFile, log)) {
        written.push_back(entry.section + "/" + entry.key);
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.size(), 12U + 420U);

    // In a new file the keys group under their sections in the order of first writing.
    ASSERT_TRUE(saveSettings(store, key, customSettings()));
    std::vector<std::string> grouped = {
        "COM/Port",           "COM/Debug",        "COM/Settings",     "COM/Version2",
        "Server/IP Address",  "Server/TCP Port",  "Server/Password",  "Server/SeparateEmail",
        "Server2/IP Address", "Server2/TCP Port", "Server2/Password", "Status/Timeout"};
    grouped.insert(grouped.end(), expected.begin() + 12, expected.end());
    EXPECT_EQ(keysInFileOrder(readFile(file)), grouped);
}

TEST_F(SettingsFileTest, TheMonitorKeysAreWrittenOnlyOnceSet) {
    ASSERT_TRUE(saveSettings(store, key, customSettings()));
    EXPECT_THAT(readFile(file), Not(HasSubstr("[Monitor]")));

    Settings monitored = customSettings();
    monitored.monitorPort = 9935;
    ASSERT_TRUE(saveSettings(store, key, monitored));
    EXPECT_THAT(readFile(file), EndsWith("[Monitor]\r\nPort=9935\r\n"));
    EXPECT_EQ(loadSettings(store, key), monitored);
    // Turned off again, the key stays in the file with the new value; the address, never set,
    // stays out.
    ASSERT_TRUE(saveSettings(store, key, customSettings()));
    EXPECT_THAT(readFile(file), EndsWith("[Monitor]\r\nPort=0\r\n"));
}

TEST_F(SettingsFileTest, ASaveWritesTrimmedStatusTextsAndFlagsAsTrueOrFalse) {
    Settings s = customSettings();
    s.statusText[7] = "  Lunch  ";
    s.statusText[8] = "   ";
    ASSERT_TRUE(saveSettings(store, key, s));
    const std::string text = readFile(file);
    EXPECT_THAT(text, HasSubstr("\r\nStatus7=Lunch\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nStatus8=\r\nEmgc8=False\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nStatus1=On Duty\r\nEmgc1=True\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nDebug=True\r\n"));
    EXPECT_THAT(text, Not(HasSubstr("prime pass")));
    // An entry saved empty reads back as its default text.
    EXPECT_EQ(loadSettings(store, key).statusText[8], "Status=8");
}

TEST_F(SettingsFileTest, ASaveKeepsCommentsUnknownKeysAndTheWindowSection) {
    givenFile("; site 7\r\n[Window]\r\nState=2\r\n\r\n[COM]\r\nPort=9\r\nBaud hint=see manual\r\n");
    ASSERT_TRUE(saveSettings(store, key, customSettings()));
    const std::string text = readFile(file);
    EXPECT_TRUE(text.starts_with(
        "; site 7\r\n[Window]\r\nState=2\r\n\r\n[COM]\r\nPort=4\r\nBaud hint=see manual\r\n"
        "Debug=True\r\n"));
}

TEST_F(SettingsFileTest, AFailedSaveIsLoggedOnceNotPerKey) {
    SettingsStore lost(dir / "missing/mvSource.ini", log, files);
    EXPECT_FALSE(saveSettings(lost, key, customSettings()));
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_THAT(log.lines[0], HasSubstr("<ERROR> WriteSetting ("));
}

struct DeviceCase {
    const char* name;
    const char* fileBefore;
    const char* device;
    const char* expectedFile;  ///< the COM section after the save, up to Version2
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& c) {
    return out << c.name;
}

class DeviceKeyTest : public SettingsFileTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceKeyTest, IsWrittenAfterSettingsOnlyWhenSetOrAlreadyThere) {
    const DeviceCase& c = GetParam();
    givenFile(c.fileBefore);
    Settings s = Settings::defaults();
    s.comDevice = c.device;
    ASSERT_TRUE(saveSettings(store, key, s));
    const std::string text = readFile(file);
    EXPECT_TRUE(text.starts_with(c.expectedFile)) << text.substr(0, 120);
    EXPECT_EQ(loadSettings(store, key).comDevice, c.device);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, DeviceKeyTest,
    ::testing::Values(
        DeviceCase{"UnsetAndAbsentStaysAbsent", "", "",
                   "[COM]\r\nPort=1\r\nDebug=False\r\nSettings=9600,n,8,2\r\nVersion2=True\r\n"},
        DeviceCase{"SetIsWrittenAfterSettings", "", "/dev/ttyUSB0",
                   "[COM]\r\nPort=1\r\nDebug=False\r\nSettings=9600,n,8,2\r\n"
                   "Device=/dev/ttyUSB0\r\nVersion2=True\r\n"},
        DeviceCase{"UnsetButPresentIsCleared", "[COM]\r\nDevice=/dev/ttyUSB1\r\n", "",
                   "[COM]\r\nDevice=\r\nPort=1\r\nDebug=False\r\nSettings=9600,n,8,2\r\n"
                   "Version2=True\r\n"}),
    test::ParamName());

TEST(SettingsListing, ListsEveryKeyInOrderWithoutClearPasswords) {
    Settings s = customSettings();
    s.serverPassword[1].clear();
    const std::vector<std::string> lines = settingsListing(s);
    ASSERT_EQ(lines.size(), 21U + 420U);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 23);
    EXPECT_THAT(head, ElementsAre("COM/Port=4", "COM/Debug=True", "COM/Settings=19200,e,7,1",
                                  "COM/Version2=False", "COM/Device=", "Server/TCP Port=4000",
                                  "Server/IP Address=10.0.0.1", "Server/Password=(set)",
                                  "Server/SeparateEmail=True", "Server2/TCP Port=4001",
                                  "Server2/IP Address=zantor.example", "Server2/Password=(empty)",
                                  "Status/Timeout=120", "Monitor/Address=", "Monitor/Port=0",
                                  "Trace/File=", "Trace/MaxMB=100", "Trace/Files=5",
                                  "Log/File=", "Log/MaxMB=10", "Log/Files=5",
                                  "Messages/Status1=On Duty", "Messages/Emgc1=True"));
    EXPECT_EQ(lines[21 + 2 * 207], "Messages/Status224=Emergency");
    EXPECT_EQ(lines.back(), "Messages/Emgc226=False");
    for (const std::string& line : lines) {
        EXPECT_THAT(line, Not(HasSubstr("prime pass")));
    }
}

TEST_F(SettingsFileTest, TheWindowPlacementHasItsDefaultsAndRoundTrips) {
    const WindowPlacement defaults = loadWindowPlacement(store);
    EXPECT_EQ(defaults.state, 0);
    EXPECT_EQ(defaults.width, 8175);
    EXPECT_EQ(defaults.height, 6690);
    EXPECT_EQ(defaults.x, 105);
    EXPECT_EQ(defaults.y, 105);

    ASSERT_TRUE(saveWindowPlacement(store, {2, 9000, 7000, -300, 45}));
    EXPECT_EQ(readFile(file),
              "[Window]\r\nState=2\r\nWidth=9000\r\nHeight=7000\r\nX=-300\r\nY=45\r\n");
    const WindowPlacement read = loadWindowPlacement(store);
    EXPECT_EQ(read.state, 2);
    EXPECT_EQ(read.x, -300);
    EXPECT_EQ(read.height, 7000);
}

}  // namespace
}  // namespace mvs
