#include "core/settings/profile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/param_name.h"
#include "fakes/temp_dir.h"

namespace mvs {
namespace {

using test::fileMode;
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
    writeFile(dir / "test.ini", c.file);
    EXPECT_EQ(readProfileString(dir / "test.ini", c.section, c.key, "<default>"), c.expected);
}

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
    EXPECT_EQ(readProfileString(dir / "none.ini", "A", "k", "d  "), "d");
    EXPECT_EQ(readProfileString(dir / "no-folder/none.ini", "A", "k", " d"), " d");
}

TEST(ProfileRead, ABufferOf128GivesAtMost127Characters) {
    TempDir dir;
    const std::string longValue(200, 'v');
    writeFile(dir / "test.ini", "[A]\r\nk=" + longValue + "\r\n");
    EXPECT_EQ(readProfileString(dir / "test.ini", "A", "k", ""), std::string(127, 'v'));
    EXPECT_EQ(readProfileString(dir / "test.ini", "A", "k", "", 10), std::string(9, 'v'));
    EXPECT_EQ(readProfileString(dir / "test.ini", "A", "missing", longValue),
              std::string(127, 'v'));
}

TEST(ProfileRead, AFileThatCannotBeReadThrows) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_THROW(readProfileString(dir / "folder.ini", "A", "k", ""), ProfileError);
}

TEST(ProfileRead, AFileFarTooLargeForSettingsIsRefused) {
    TempDir dir;
    writeFile(dir / "huge.ini", "[A]\r\nk=1\r\n");
    std::filesystem::resize_file(dir / "huge.ini", std::uintmax_t{17} * 1024 * 1024);
    EXPECT_THROW(readProfileString(dir / "huge.ini", "A", "k", ""), ProfileError);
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

TEST_P(ProfileWriteTest, ChangesOnlyTheKeysLine) {
    const WriteCase& c = GetParam();
    ProfileDocument document = ProfileDocument::fromText(c.before);
    ASSERT_TRUE(document.set(c.section, c.key, c.value));
    EXPECT_EQ(document.text(), c.after);
}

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
    writeProfileString(dir / "t.ini", "Server", "IP Address", "  10.0.0.1  ");
    EXPECT_EQ(readProfileString(dir / "t.ini", "server", "ip address", ""), "10.0.0.1");
}

class ProfileFileTest : public ::testing::Test {
protected:
    [[nodiscard]] std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
};

TEST_F(ProfileFileTest, ANewFileIsPrivateWhateverTheUmask) {
    const mode_t old = ::umask(0);
    writeProfileString(file, "Server", "Password", "00");
    ::umask(old);
    EXPECT_EQ(fileMode(file), 0600U);
    EXPECT_EQ(readFile(file), "[Server]\r\nPassword=00\r\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"});
}

TEST_F(ProfileFileTest, AnExistingFileKeepsItsModeAndOwner) {
    writeFile(file, "[A]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0640);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    writeProfileString(file, "A", "k", "2");

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777U, 0640U);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
    EXPECT_EQ(readFile(file), "[A]\r\nk=2\r\n");
}

/// Writes the key as a user who is not root: in a child that drops to `uid` with `group` among
/// its groups when the test runs as root, else in this process. Returns false when the write
/// failed.
bool writeAsUser(const std::filesystem::path& file, uid_t uid, gid_t group) {
    if (::geteuid() != 0) {
        writeProfileString(file, "A", "k", "2");
        return true;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) {
            ::_exit(2);
        }
        try {
            writeProfileString(file, "A", "k", "2");
        } catch (const ProfileError&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST_F(ProfileFileTest, AnOwnerWhoIsNotRootKeepsTheFilesGroup) {
    // A file shared with a group the writer belongs to, but which is not its own group: the
    // replacement must not fall back to the writer's group and lock the others out.
    uid_t owner = ::geteuid();
    gid_t shared = 0;
    if (owner == 0) {
        owner = 65534;
        shared = 4242;
        ASSERT_EQ(::chown(dir.path().c_str(), owner, owner), 0);
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
        groups.resize(
            static_cast<std::size_t>(::getgroups(static_cast<int>(groups.size()), groups.data())));
        const auto other =
            std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
        if (other == groups.end()) {
            GTEST_SKIP() << "needs root, or a user with a second group";
        }
        shared = *other;
    }
    writeFile(file, "[A]\r\nk=1\r\n");
    ASSERT_EQ(::chown(file.c_str(), owner, shared), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    ASSERT_TRUE(writeAsUser(file, owner, shared));

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, shared);
    EXPECT_EQ(after.st_mode & 07777U, 0640U);
    EXPECT_EQ(readFile(file), "[A]\r\nk=2\r\n");
}

TEST_F(ProfileFileTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    writeFile(dir / "real.ini", "[A]\r\nk=1\r\n");
    std::filesystem::create_symlink("real.ini", file);
    writeProfileString(file, "A", "k", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(readFile(dir / "real.ini"), "[A]\r\nk=2\r\n");
}

TEST_F(ProfileFileTest, AWriteIntoAMissingFolderThrows) {
    EXPECT_THROW(writeProfileString(dir / "missing/mvSource.ini", "A", "k", "1"), ProfileError);
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(ProfileFileTest, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    writeFile(file, "[A]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0444);
    EXPECT_THROW(writeProfileString(file, "A", "k", "2"), ProfileError);
    EXPECT_EQ(readFile(file), "[A]\r\nk=1\r\n");
    EXPECT_EQ(fileMode(file), 0444U);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"mvSource.ini"}) << "no temporary left";
}

TEST_F(ProfileFileTest, ADocumentSavesWhatItHolds) {
    writeFile(file, "; kept\n[A]\nk=1\n");
    ProfileDocument document = ProfileDocument::load(file);
    ASSERT_TRUE(document.set("A", "k", "2"));
    ASSERT_TRUE(document.set("B", "j", "3"));
    EXPECT_TRUE(document.contains("a", "K"));
    EXPECT_FALSE(document.contains("B", "k"));
    document.save(file);
    EXPECT_EQ(readFile(file), "; kept\n[A]\nk=2\n[B]\r\nj=3\r\n");
}

}  // namespace
}  // namespace mvs
