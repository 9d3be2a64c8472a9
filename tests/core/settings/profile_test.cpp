/*
 * Tests how ini text is searched and edited, mostly with tables of small files that each isolate
 * one corner case. Reads go through readProfileString, which loads a file and falls back to a
 * default value. Edits go through ProfileDocument: it is made from text or loaded from a file, set
 * changes it in memory, and save writes it back. The write cases compare the whole text, so a
 * change to a neighbouring line, comment or line end fails the test too.
 */
#include "core/settings/profile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fakes/param_name.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  ///< "<default>" for the default value
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
    return out << c.name;
}

class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, FindsTheValueLikeTheWindowsProfileReader) {
    const ReadCase& c = GetParam();
    TempDir dir;
    test::SystemFileStore files;
    writeFile(dir / "test.ini", c.file);
    EXPECT_EQ(readProfileString(files, dir / "test.ini", c.section, c.key, "<default>"),
              c.expected);
}

// An empty or blank value counts as missing and gives the default. Blanks are trimmed before
// quotes are removed, and only a matching pair goes, so blanks inside quotes survive. When a
// section name occurs twice, the second section is not searched even if the first lacks the key. A
// line such as [B without its bracket starts no section, so the keys after it still belong to A.
INSTANTIATE_TEST_SUITE_P(
    Corners, ProfileReadTest,
    ::testing::Values(
        ReadCase{"NamesIgnoreCase", "[com]\r\nPORT=5\r\n", "COM", "Port", "5"},
        ReadCase{"ValueTrimmed", "[A]\r\nk =  \t v v \t \r\n", "A", "k", "v v"},
        ReadCase{"LfLineEnds", "[A]\nx=1\nk=2\n", "A", "k", "2"},
        ReadCase{"LastLineWithoutLineEnd", "[A]\r\nk=2", "A", "k", "2"},
        ReadCase{"BlanksAroundSectionAndKey", "  [ A ]  \r\n  k  =v\r\n", "A", "k", "v"},
        ReadCase{"MissingSection", "[B]\r\nk=1\r\n", "A", "k", "<default>"},
        ReadCase{"MissingKey", "[A]\r\nx=1\r\n", "A", "k", "<default>"},
        ReadCase{"EmptyValue", "[A]\r\nk=\r\n", "A", "k", "<default>"},
        ReadCase{"BlankValue", "[A]\r\nk=   \r\n", "A", "k", "<default>"},
        ReadCase{"KeyWithoutEquals", "[A]\r\nk\r\n", "A", "k", "<default>"},
        ReadCase{"CommentIsNoKey", "[A]\r\n;k=1\r\n", "A", "k", "<default>"},
        ReadCase{"KeyBeforeAnySection", "k=1\r\n[A]\r\n", "A", "k", "<default>"},
        ReadCase{"KeyOfTheNextSection", "[A]\r\n[B]\r\nk=1\r\n", "A", "k", "<default>"},
        ReadCase{"FirstOfTwoKeys", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "1"},
        ReadCase{"OnlyTheFirstOfTwoSections", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k",
                 "<default>"},
        ReadCase{"EqualsInValue", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"DoubleQuotesRemoved", "[A]\r\nk=\" x \"\r\n", "A", "k", " x "},
        ReadCase{"SingleQuotesRemoved", "[A]\r\nk='x'\r\n", "A", "k", "x"},
        ReadCase{"UnmatchedQuotesKept", "[A]\r\nk=\"x'\r\n", "A", "k", "\"x'"},
        ReadCase{"LoneQuoteKept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
        ReadCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"SectionWithoutBracketIsNoSection", "[A]\r\n[B\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"BytesAbove127", "[A]\r\nk=\xE9t\xE9\r\n", "A", "k", "\xE9t\xE9"}),
    test::ParamName());

TEST(ProfileRead, AMissingFileOrFolderGivesTheDefaultWithoutItsTrailingBlanks) {
    TempDir dir;
    test::SystemFileStore files;
    EXPECT_EQ(readProfileString(files, dir / "none.ini", "A", "k", "d  "), "d");
    // Only trailing blanks of the default are dropped here; the leading one stays. GetSettingPass
    // differs in this and trims its default at both ends.
    EXPECT_EQ(readProfileString(files, dir / "no-folder/none.ini", "A", "k", " d"), " d");
}

TEST(ProfileRead, ABufferOf128GivesAtMost127Characters) {
    TempDir dir;
    test::SystemFileStore files;
    const std::string longValue(200, 'v');
    writeFile(dir / "test.ini", "[A]\r\nk=" + longValue + "\r\n");
    EXPECT_EQ(readProfileString(files, dir / "test.ini", "A", "k", ""), std::string(127, 'v'));
    // The size includes room for a terminator, so 10 gives 9 characters just as the default of 128
    // gives 127.
    EXPECT_EQ(readProfileString(files, dir / "test.ini", "A", "k", "", 10), std::string(9, 'v'));
    // The default value is cut to the same limit as a value from the file.
    EXPECT_EQ(readProfileString(files, dir / "test.ini", "A", "missing", longValue),
              std::string(127, 'v'));
}

TEST(ProfileRead, AFileThatCannotBeReadThrows) {
    TempDir dir;
    test::SystemFileStore files;
    // The path exists but is no readable file. This must throw, so that a caller can tell it from
    // a missing file, which quietly gives the default.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_THROW(readProfileString(files, dir / "folder.ini", "A", "k", ""), ProfileError);
}

TEST(ProfileRead, AFileFarTooLargeForSettingsIsRefused) {
    TempDir dir;
    test::SystemFileStore files;
    writeFile(dir / "huge.ini", "[A]\r\nk=1\r\n");
    // Growing the file keeps its valid first lines, so the size alone causes the refusal. The test
    // shows that 17 MiB is too much, not where the limit lies.
    std::filesystem::resize_file(dir / "huge.ini", std::uintmax_t{17} * 1024 * 1024);
    EXPECT_THROW(readProfileString(files, dir / "huge.ini", "A", "k", ""), ProfileError);
}

struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
    return out << c.name;
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Works on text in memory, without a file, so line ends are compared exactly as set leaves them.
TEST_P(ProfileWriteTest, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    ProfileDocument document = ProfileDocument::fromText(c.before);
    ASSERT_TRUE(document.set(c.section, c.key, c.value));
    EXPECT_EQ(document.text(), c.after);
}

// A replaced line keeps its indentation, key spelling, blanks around the equals sign and line end;
// only the value changes, along with blanks that trailed it. Added lines end in CR LF even in a
// file of LF lines, and a last line without an end gets one first, or the new key would join it. A
// new key goes after the last key of its section, before the blank line that separates the next
// section.
INSTANTIATE_TEST_SUITE_P(
    Corners, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"NewFile", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        WriteCase{"ReplacedInPlaceOthersKeptByteForByte",
                  "; top\r\n[A]\r\nx=1\r\n  K = old \r\n\r\n; b\r\n[B]\r\ny=2\r\n", "A", "k", "new",
                  "; top\r\n[A]\r\nx=1\r\n  K = new\r\n\r\n; b\r\n[B]\r\ny=2\r\n"},
        WriteCase{"ReplacedLineKeepsItsLfEnd", "[A]\nk=1\nx=2\n", "A", "k", "22",
                  "[A]\nk=22\nx=2\n"},
        WriteCase{"FileSpellingOfNamesKept", "[com]\r\nPORT=1\r\n", "COM", "Port", "2",
                  "[com]\r\nPORT=2\r\n"},
        WriteCase{"MissingKeyAfterTheSectionsLastKey", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "k",
                  "v", "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"MissingKeyInEmptySection", "[A]\r\n[B]\r\n", "A", "k", "v",
                  "[A]\r\nk=v\r\n[B]\r\n"},
        WriteCase{"MissingSectionAtTheEnd", "[A]\r\nx=1\r\n", "B", "k", "v",
                  "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
        WriteCase{"LastLineWithoutLineEndGetsOne", "[A]\nx=1", "A", "k", "v",
                  "[A]\nx=1\r\nk=v\r\n"},
        WriteCase{"KeyWithoutEqualsGetsIts", "[A]\r\nk\r\n", "A", "k", "v", "[A]\r\nk=v\r\n"},
        WriteCase{"OnlyTheFirstOfTwoKeys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3",
                  "[A]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"OnlyTheFirstOfTwoSections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=2\r\n", "A", "k", "v",
                  "[A]\r\nx=1\r\nk=v\r\n[B]\r\n[A]\r\ny=2\r\n"},
        WriteCase{"CommentLookingLikeTheKeyUntouched", "[A]\r\n;k=1\r\nx=1\r\n", "A", "k", "v",
                  "[A]\r\n;k=1\r\nx=1\r\nk=v\r\n"},
        WriteCase{"ValueWrittenAsGiven", "", "A", "k", " v ", "[A]\r\nk= v \r\n"},
        WriteCase{"EmptyValue", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2",
                  "\xEF\xBB\xBF[A]\r\nk=2\r\n"}),
    test::ParamName());

// Each of these would read back as something else. A line break in the value would start a new
// section, and since a line splits at its first equals sign, the key k=x with value 1 would read
// as k with value x=1. A leading semicolon makes the line a comment. A refused call must leave the
// document as it was.
TEST(ProfileWrite, ANameOrValueThatWouldBreakTheLinesIsRefused) {
    const std::string before = "[A]\r\nk=1\r\n";
    ProfileDocument document = ProfileDocument::fromText(before);
    EXPECT_FALSE(document.set("A", "k", "1\r\n[B]"));
    EXPECT_FALSE(document.set("A", "k", std::string("a\0b", 3)));
    EXPECT_FALSE(document.set("A", "k=x", "1"));
    EXPECT_FALSE(document.set("A", ";k", "1"));
    EXPECT_FALSE(document.set("A]", "k", "1"));
    EXPECT_FALSE(document.set("A", " ", "1"));
    EXPECT_EQ(document.text(), before);
}

TEST(ProfileWrite, AValueWrittenReadsBackTrimmed) {
    TempDir dir;
    test::SystemFileStore files;
    // The file does not exist yet, so this also creates it. The value is written with its blanks,
    // and the read removes them.
    writeProfileString(files, dir / "t.ini", "Server", "IP Address", "  10.0.0.1  ");
    EXPECT_EQ(readProfileString(files, dir / "t.ini", "server", "ip address", ""), "10.0.0.1");
}

TEST(ProfileDocumentLookUp, SeesEveryWriteIncludingLinesMovedByOne) {
    ProfileDocument document = ProfileDocument::fromText("[A]\r\nk=1\r\n[B]\r\nj=2\r\n");
    // Both keys are looked up before the first write on purpose: if the document remembers where
    // lines are, those positions exist now and the writes below must keep them right. Adding a key
    // to A moves j from the fourth line to the fifth.
    EXPECT_EQ(document.find("a", "K"), "1");
    EXPECT_EQ(document.find("B", "j"), "2");
    ASSERT_TRUE(document.set("A", "k", "3"));
    EXPECT_EQ(document.find("A", "k"), "3");
    // A key added to A moves every line of B down by one.
    ASSERT_TRUE(document.set("A", "new", "4"));
    EXPECT_EQ(document.find("A", "new"), "4");
    EXPECT_EQ(document.find("B", "j"), "2");
    ASSERT_TRUE(document.set("C", "i", "5"));
    EXPECT_EQ(document.find("c", "I"), "5");
    EXPECT_EQ(document.text(), "[A]\r\nk=3\r\nnew=4\r\n[B]\r\nj=2\r\n[C]\r\ni=5\r\n");
}

TEST(ProfileFile, ADocumentSavesWhatItHolds) {
    TempDir dir;
    test::SystemFileStore files;
    const auto file = dir / "mvSource.ini";
    writeFile(file, "; kept\n[A]\nk=1\n");
    ProfileDocument document = ProfileDocument::load(files, file);
    ASSERT_TRUE(document.set("A", "k", "2"));
    ASSERT_TRUE(document.set("B", "j", "3"));
    EXPECT_TRUE(document.contains("a", "K"));
    // The key k exists, but only in A, so a match on the key name alone would fail here.
    EXPECT_FALSE(document.contains("B", "k"));
    document.save(files, file);
    // The edited line keeps its LF while the added section uses CR LF, so the saved file has mixed
    // line ends.
    EXPECT_EQ(readFile(file), "; kept\n[A]\nk=2\n[B]\r\nj=3\r\n");
}

}  // namespace
}  // namespace mvs
