// The log on standard output, stamped for a terminal or with syslog priorities for the journal.

#include "qt/console_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>

namespace mvs {
namespace {

struct JournalCase {
    const char* name;
    const char* stamped;
    const char* journal;
};

class JournalLine : public ::testing::TestWithParam<JournalCase> {};

TEST_P(JournalLine, CarriesThePriorityAndLeavesTheStampToTheJournal) {
    EXPECT_EQ(journalLine(GetParam().stamped), GetParam().journal);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, JournalLine,
    ::testing::Values(JournalCase{"Error", "2026/12/15 10:00:00 <ERROR> Could not open COM port 1",
                                  "<3><ERROR> Could not open COM port 1"},
                      JournalCase{"Warning",
                                  "2026/12/15 10:00:00 <WARNING> No connection to Zantor",
                                  "<4><WARNING> No connection to Zantor"},
                      JournalCase{"Other", "2026/12/15 10:00:00 <START> Waiting for data...",
                                  "<6><START> Waiting for data..."},
                      JournalCase{"Untagged", "2026/12/15 10:00:00 Connected", "<6>Connected"},
                      JournalCase{"ErrorNotAtTheStart", "2026/12/15 10:00:00 <RX> Radio <ERROR>",
                                  "<6><RX> Radio <ERROR>"},
                      JournalCase{"ControlBytesEscaped", "2026/12/15 10:00:00 <ERROR> a\nb",
                                  "<3><ERROR> a\\x0Ab"}),
    [](const auto& row) { return std::string(row.param.name); });

struct FileCloser {
    void operator()(std::FILE* file) const {
        std::fclose(file);  // NOLINT(cppcoreguidelines-owning-memory): File's own closer
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File temporaryFile() {
    return File(std::tmpfile());  // NOLINT(cppcoreguidelines-owning-memory): owned by File
}

std::string streamOf(int fd) {
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

TEST(JournalStream, NamesOnlyTheFileOpenOnTheDescriptor) {
    const File file = temporaryFile();
    const File other = temporaryFile();
    ASSERT_TRUE(file && other);
    const int fd = fileno(file.get());
    EXPECT_TRUE(journalStreamNames(streamOf(fd), fd));
    EXPECT_FALSE(journalStreamNames(streamOf(fileno(other.get())), fd));
    for (const char* bad : {"", ":", "12", "12:", ":34", "x:1", "1:2:3", "-1:5"}) {
        EXPECT_FALSE(journalStreamNames(bad, fd)) << bad;
    }
    EXPECT_FALSE(journalStreamNames(streamOf(fd), -1));
}

std::string contentOf(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

TEST(ConsoleLog, WritesEachStyleOfLine) {
    const File stamped = temporaryFile();
    const File journal = temporaryFile();
    ASSERT_TRUE(stamped && journal);
    {
        ConsoleLog terminal(stamped.get());
        ConsoleLog toJournal(journal.get(), ConsoleStyle::Journal);
        for (ConsoleLog* log : {&terminal, &toJournal}) {
            log->logLine("2026/12/15 10:00:00 <ERROR> tryPort (No such file or directory)");
            log->logLine("2026/12/15 10:00:01 COM port 1 is open again");
        }
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(contentOf(stamped.get()),
              "2026/12/15 10:00:00 <ERROR> tryPort (No such file or directory)\n"
              "2026/12/15 10:00:01 COM port 1 is open again\n");
    EXPECT_EQ(contentOf(journal.get()),
              "<3><ERROR> tryPort (No such file or directory)\n"
              "<6>COM port 1 is open again\n");
}

}  // namespace
}  // namespace mvs
