/*
 * Reads and writes a real mvSource.ini in a temporary directory through SettingsStore and checks
 * both the values and the lines it logs. The tables cover how stored text turns into a number, a
 * flag or a trimmed string, and when the caller's default is used. The later tests make the file
 * missing, read-only, unreadable or too large, where a reader falls back to its default and a row
 * of failures leaves one log line. Two tests count the reads of the file to show what a SharedRead
 * saves and when the file is read again.
 */
#include "core/settings/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/counting_file_store.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using test::CountingFileStore;
using test::readFile;
using test::RecordingLog;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;

// Gives each test its own directory and an empty log. The store is declared last because it is
// built from the members above it, and members are constructed in the order of their declaration.
class SettingsStoreTest : public ::testing::Test {
protected:
    // A test that does not call this starts without a file, which is itself a case the store has
    // to handle.
    void givenFile(const std::string& text) { writeFile(dir / "mvSource.ini", text); }

    TempDir dir;
    RecordingLog log;
    test::SystemFileStore files;
    SettingsStore store{dir / "mvSource.ini", log, files};
};

/// A value stored as "[S]\r\nK=<stored>", or no key at all when `stored` is null.
struct IntCase {
    const char* name;
    const char* stored;
    std::int32_t expected;
};

std::ostream& operator<<(std::ostream& out, const IntCase& c) {
    return out << c.name;
}

// Joins the fixture with the parameter interface, so a table case can use the same store, log and
// directory as the plain tests.
class GetSettingIntTest : public SettingsStoreTest,
                          public ::testing::WithParamInterface<IntCase> {};

TEST_P(GetSettingIntTest, ReadsTheLeadingNumberRoundedHalfToEven) {
    const IntCase& c = GetParam();
    // The null pointer has to be sorted out first, as adding it to a std::string is undefined.
    givenFile(c.stored != nullptr ? std::string("[S]\r\nK=") + c.stored + "\r\n" : "[S]\r\n");
    // No case stores 77, so a result of 77 can only be the default.
    EXPECT_EQ(store.GetSettingInt("S", "K", 77), c.expected);
    EXPECT_TRUE(log.lines.empty());
}

// Reading stops at the first character that cannot belong to the number, and blanks are skipped:
// "1 2abc" gives 12. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text without
// a number gives 0, while an empty value counts like a missing key and gives the default.
INSTANTIATE_TEST_SUITE_P(
    Values, GetSettingIntTest,
    ::testing::Values(IntCase{"Plain", "3607", 3607}, IntCase{"TrailingLetters", "12abc", 12},
                      IntCase{"BlanksInsideTheNumber", "1 2abc", 12}, IntCase{"NoNumber", "abc", 0},
                      IntCase{"HalfDownToEven", "2.5", 2}, IntCase{"HalfUpToEven", "3.5", 4},
                      IntCase{"Negative", "-7", -7}, IntCase{"Exponent", "1e3", 1000},
                      IntCase{"Largest", "2147483647", 2147483647}, IntCase{"Empty", "", 77},
                      IntCase{"Missing", nullptr, 77}),
    test::ParamName());

TEST_F(SettingsStoreTest, AnIntegerBeyond32BitsIsLoggedAndReadsAsTheDefault) {
    // The value is above 2147483647, the largest that 32 bits with a sign can hold.
    givenFile("[Status]\r\nTimeout=99999999999\r\n");
    EXPECT_EQ(store.GetSettingInt("Status", "Timeout", 60), 60);
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> GetSettingInt (Overflow in [Status] Timeout)"));
}

struct BoolCase {
    const char* name;
    const char* stored;
    // Where the file holds a text, this is the opposite of the expected result, so the case cannot
    // pass by falling back to the default.
    bool defaultValue;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const BoolCase& c) {
    return out << c.name;
}

class GetSettingBoolTest : public SettingsStoreTest,
                           public ::testing::WithParamInterface<BoolCase> {};

TEST_P(GetSettingBoolTest, OnlyFalseAndZeroReadAsFalse) {
    const BoolCase& c = GetParam();
    givenFile(c.stored != nullptr ? std::string("[S]\r\nK=") + c.stored + "\r\n" : "[S]\r\n");
    EXPECT_EQ(store.GetSettingBool("S", "K", c.defaultValue), c.expected);
}

// Only the spellings of False and the single 0 turn a flag off. The text 0.0 reads as true
// although its number is zero, and so do off and no.
INSTANTIATE_TEST_SUITE_P(
    Values, GetSettingBoolTest,
    ::testing::Values(BoolCase{"UpperCaseFalse", "FALSE", true, false},
                      BoolCase{"Zero", "0", true, false}, BoolCase{"False", "False", true, false},
                      BoolCase{"Off", "off", false, true}, BoolCase{"No", "no", false, true},
                      BoolCase{"Abc", "abc", false, true}, BoolCase{"One", "1", false, true},
                      BoolCase{"ZeroPointZero", "0.0", false, true},
                      BoolCase{"EmptyGivesDefaultFalse", "", false, false},
                      BoolCase{"EmptyGivesDefaultTrue", "", true, true},
                      BoolCase{"MissingGivesDefault", nullptr, true, true}),
    test::ParamName());

TEST_F(SettingsStoreTest, GetSettingStrGivesTheTrimmedValueOrTheDefault) {
    // The NUL is added as a string of length one, since a literal would end at it and the rest
    // would never reach the file.
    givenFile("[Server]\r\nIP Address=  10.1.1.1  \r\nEmpty=\r\nLong=" + std::string(200, 'x') +
              "\r\nNul=ab" + std::string(1, '\0') + "cd\r\n");
    EXPECT_EQ(store.GetSettingStr("Server", "IP Address", "127.0.0.1"), "10.1.1.1");
    EXPECT_EQ(store.GetSettingStr("Server", "Empty", "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(store.GetSettingStr("Server", "Missing", "127.0.0.1"), "127.0.0.1");
    // A value of 200 characters is cut to 127 without a log line.
    EXPECT_EQ(store.GetSettingStr("Server", "Long", ""), std::string(127, 'x'));
    EXPECT_EQ(store.GetSettingStr("Server", "Nul", ""), "ab");
    EXPECT_TRUE(log.lines.empty());
}

struct TrimCase {
    const char* name;
    std::string text;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const TrimCase& c) {
    return out << c.name;
}

class TrimAtNullTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimAtNullTest, CutsAtTheFirstNulAndTrimsSpaces) {
    EXPECT_EQ(TrimAtNull(GetParam().text), GetParam().expected);
}

// Texts with a NUL are built with their length, as the plain constructor would stop at it. The cut
// has to come before the trim: " ab \0 cd" is first cut to " ab " and then trimmed to "ab", while
// the other order would leave a blank at the end. Tabs are kept, as only spaces are trimmed.
INSTANTIATE_TEST_SUITE_P(Texts, TrimAtNullTest,
                         ::testing::Values(TrimCase{"Plain", "abc", "abc"},
                                           TrimCase{"Spaces", "  a b  ", "a b"},
                                           TrimCase{"NulCuts", std::string(" ab \0 cd", 8), "ab"},
                                           TrimCase{"LeadingNul", std::string("\0abc", 4), ""},
                                           TrimCase{"TabsStay", "\tab\t", "\tab\t"},
                                           TrimCase{"Empty", "", ""}),
                         test::ParamName());

TEST_F(SettingsStoreTest, AWrittenValueReadsBackTrimmed) {
    EXPECT_TRUE(store.WriteSetting("COM", "Settings", "  19200,n,8,1 "));
    EXPECT_EQ(store.GetSettingStr("COM", "Settings", ""), "19200,n,8,1");
    // The blanks are in the file as given. They are dropped on reading, not on writing.
    EXPECT_EQ(readFile(dir / "mvSource.ini"), "[COM]\r\nSettings=  19200,n,8,1 \r\n");
}

TEST_F(SettingsStoreTest, AFailingWriteIsLoggedOnceUntilAWriteSucceedsAgain) {
    // Points into a directory that does not exist yet, so every write fails until it is created
    // below.
    SettingsStore lost(dir / "missing/mvSource.ini", log, files);
    EXPECT_FALSE(lost.WriteSetting("COM", "Port", "1"));
    EXPECT_FALSE(lost.WriteSetting("COM", "Debug", "False"));
    // Writing several entries shares the failure state with WriteSetting, so it adds no second
    // line.
    EXPECT_FALSE(lost.writeEntries({{"A", "k", "1"}, {"A", "j", "2"}}, "WriteSetting"));
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_EQ(log.lines[0], "<ERROR> WriteSetting (" +
                                test::cannotCreateText(dir / "missing/mvSource.ini") + ")");

    std::filesystem::create_directory(dir / "missing");
    // The success ends the first run of failures, so the next failure is logged again.
    EXPECT_TRUE(lost.WriteSetting("COM", "Port", "1"));
    // The file can still be read but no longer written, which gives a different failure from the
    // missing directory.
    std::filesystem::permissions(dir / "missing/mvSource.ini", std::filesystem::perms::owner_read);
    EXPECT_FALSE(lost.WriteSetting("COM", "Port", "2"));
    EXPECT_FALSE(lost.WriteSetting("COM", "Port", "3"));
    ASSERT_EQ(log.lines.size(), 2U);
    EXPECT_TRUE(log.lines[1].starts_with("<ERROR> WriteSetting (cannot write "));
    // The failed writes have left the last good value in place.
    EXPECT_EQ(lost.GetSettingInt("COM", "Port", 0), 1);
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsLoggedOnceAndEveryReaderGivesItsDefault) {
    // A directory with the name of the file exists but cannot be read as one, so this differs from
    // a file that is merely missing.
    std::filesystem::create_directory(dir / "mvSource.ini");
    EXPECT_EQ(store.GetSettingStr("COM", "Settings", "9600,n,8,2"), "9600,n,8,2");
    EXPECT_EQ(store.GetSettingInt("COM", "Port", 1), 1);
    EXPECT_TRUE(store.GetSettingBool("COM", "Version2", true));
    ASSERT_EQ(log.lines.size(), 1U);
    // The one line carries the name of the reader that met the failure first.
    EXPECT_TRUE(log.lines[0].starts_with("<ERROR> GetSettingStr (cannot read "));
}

TEST_F(SettingsStoreTest, AValueThatWouldBreakTheFileIsLeftOutAndTheOthersWritten) {
    // Written as it stands, the second value would end its own line and open a COM section with a
    // port of 9. The call still returns true, so a caller learns of the dropped entry only from
    // the log.
    EXPECT_TRUE(store.writeEntries({{"Messages", "Status1", "a"},
                                    {"Messages", "Status2", "b\r\n[COM]\r\nPort=9"},
                                    {"Messages", "Status3", "c"}},
                                   "WriteSetting"));
    EXPECT_EQ(readFile(dir / "mvSource.ini"), "[Messages]\r\nStatus1=a\r\nStatus3=c\r\n");
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> WriteSetting (cannot write [Messages] Status2: "
                                       "the name or value holds a line break)"));
}

// A key with an empty value counts as present. GetSettingStr cannot tell the two apart, as it
// gives the default for both.
TEST_F(SettingsStoreTest, HasKeyTellsAPresentKeyFromAMissingOne) {
    givenFile("[COM]\r\nDevice=\r\n");
    EXPECT_TRUE(store.hasKey("com", "device"));
    EXPECT_FALSE(store.hasKey("COM", "Port"));
}

TEST_F(SettingsStoreTest, ASharedReadReadsTheFileOnceAndSeesItsOwnWrites) {
    givenFile("[COM]\r\nPort=3\r\n");
    CountingFileStore counted;
    SettingsStore shared(dir / "mvSource.ini", log, counted);
    {
        // Lasts until the end of the block, and the readers use one copy of the file for that
        // long.
        const SettingsStore::SharedRead oneRead(shared);
        EXPECT_EQ(shared.GetSettingInt("COM", "Port", 1), 3);
        EXPECT_EQ(shared.GetSettingStr("COM", "Settings", "9600,n,8,2"), "9600,n,8,2");
        EXPECT_TRUE(shared.hasKey("COM", "Port"));
        EXPECT_EQ(counted.reads, 1);

        EXPECT_TRUE(shared.WriteSetting("COM", "Port", "4"));
        EXPECT_EQ(shared.GetSettingInt("COM", "Port", 1), 4) << "a write is what is read next";
        EXPECT_EQ(counted.reads, 2) << "the write read the file itself";

        // Changes the file behind the store. The shared copy still holds the 4 written before, and
        // the 5 is seen only once the block has ended.
        givenFile("[COM]\r\nPort=5\r\n");
        EXPECT_EQ(shared.GetSettingInt("COM", "Port", 1), 4) << "not read again";
    }
    EXPECT_EQ(shared.GetSettingInt("COM", "Port", 1), 5) << "without a shared read, every read";
    EXPECT_EQ(shared.GetSettingInt("COM", "Port", 1), 5);
    // One read for the shared copy, one by the write and one for each of the two calls after the
    // block.
    EXPECT_EQ(counted.reads, 4);
}

TEST_F(SettingsStoreTest, AFileOverOneMebibyteIsRefusedWithOneErrorLineAndTheDefaults) {
    std::string text = "[COM]\r\nPort=3\r\n";
    // Fills the file to exactly the limit with semicolons, so the line break added further down
    // makes it one byte too large.
    text.resize(kMaxProfileFileSize, ';');
    givenFile(text);
    EXPECT_EQ(store.GetSettingInt("COM", "Port", 1), 3) << "exactly 1 MiB is read";

    givenFile(text + "\n");
    CountingFileStore counted;
    // A second store with a counter of its own but the same log, so the single line expected at
    // the end also shows that the file of exactly the limit logged nothing.
    SettingsStore large(dir / "mvSource.ini", log, counted);
    {
        const SettingsStore::SharedRead oneRead(large);
        EXPECT_EQ(large.GetSettingInt("COM", "Port", 1), 1);
        EXPECT_EQ(large.GetSettingStr("COM", "Settings", "9600,n,8,2"), "9600,n,8,2");
    }
    EXPECT_EQ(counted.reads, 1) << "a refused file is not tried again within a load";
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> GetSettingInt (cannot read " +
                                       (dir / "mvSource.ini").string() + ": larger than 1 MiB)"));
}

}  // namespace
}  // namespace mvs
