/*
 * Checks how log and trace files are named, opened, written and rotated, against an in-memory disk
 * instead of the real one. Each rotation test opens a RotatingFile through MemoryFiles, then reads
 * the result back from the MemoryDisk behind it. Success is an empty optional, so setup steps
 * assert std::nullopt and stop the test at the first failure.
 */
#include "core/files/rotating_file.h"

#include <gtest/gtest.h>

#include "fakes/memory_files.h"

namespace mvs {
namespace {

TEST(RotatedFilePath, KeepsTheExtensionSoThatOlderFilesOpenAlike) {
    // Number 0 stands for the current file, whose name stays unchanged.
    EXPECT_EQ(rotatedFilePath("traces/site.pcapng", 0),
              std::filesystem::path("traces/site.pcapng"));
    EXPECT_EQ(rotatedFilePath("traces/site.pcapng", 1),
              std::filesystem::path("traces/site.1.pcapng"));
    EXPECT_EQ(rotatedFilePath("mvsource.log", 12), std::filesystem::path("mvsource.12.log"));
    // With no extension to keep, the number simply goes last.
    EXPECT_EQ(rotatedFilePath("capture", 2), std::filesystem::path("capture.2"));
}

TEST(RotatingFileTest, RotationKeepsTheNewestFilesUnderNumberedNames) {
    test::MemoryDisk disk;
    test::MemoryFiles files(disk);
    RotatingFile file(files, "site.log");
    ASSERT_EQ(file.open(true), std::nullopt);
    for (const char* text : {"first", "second", "third", "fourth"}) {
        ASSERT_EQ(file.write(text), std::nullopt);
        // The count includes the current file, so 3 leaves two numbered ones. The third rotation
        // drops "first" and the fourth drops "second", leaving "fourth" as 1 and "third" as 2.
        ASSERT_EQ(file.rotate(3), std::nullopt);
    }
    ASSERT_EQ(file.write("current"), std::nullopt);
    EXPECT_EQ(disk.contentOf("site.log"), "current");
    EXPECT_EQ(disk.contentOf("site.1.log"), "fourth");
    EXPECT_EQ(disk.contentOf("site.2.log"), "third");
    EXPECT_EQ(disk.files.size(), 3U) << "three files in all, the current one included";
}

TEST(RotatingFileTest, OneFileKeptIsTheCurrentOneStartedAgain) {
    test::MemoryDisk disk;
    test::MemoryFiles files(disk);
    RotatingFile file(files, "site.log");
    ASSERT_EQ(file.open(true), std::nullopt);
    ASSERT_EQ(file.write("old"), std::nullopt);
    // A count of 1 leaves no room for a numbered file, so "old" is discarded.
    ASSERT_EQ(file.rotate(1), std::nullopt);
    ASSERT_EQ(file.write("new"), std::nullopt);
    EXPECT_EQ(disk.contentOf("site.log"), "new");
    EXPECT_EQ(disk.files.size(), 1U);
}

TEST(RotatingFileTest, AContinuedFileCountsWhatItHeldAndAnEmptiedOneDoesNot) {
    test::MemoryDisk disk;
    disk.files["site.log"] = "yesterday\n";
    test::MemoryFiles files(disk);
    {
        RotatingFile file(files, "site.log");
        ASSERT_EQ(file.open(false), std::nullopt);
        // "yesterday\n" is 10 bytes; the 6 of "today\n" then make 16.
        EXPECT_EQ(file.size(), 10U);
        ASSERT_EQ(file.write("today\n"), std::nullopt);
        EXPECT_EQ(file.size(), 16U);
    }
    EXPECT_EQ(disk.contentOf("site.log"), "yesterday\ntoday\n");
    RotatingFile file(files, "site.log");
    // Opening with true empties the file, where false above appended to it.
    ASSERT_EQ(file.open(true), std::nullopt);
    EXPECT_EQ(file.size(), 0U);
    EXPECT_EQ(disk.contentOf("site.log"), "");
}

TEST(RotatingFileTest, FailuresNameTheFile) {
    test::MemoryDisk disk;
    disk.refusesOpen = true;
    test::MemoryFiles files(disk);
    RotatingFile file(files, "traces/site.pcapng");
    const auto refusal = file.open(true);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reason, "traces/site.pcapng: Access is denied.");
    EXPECT_FALSE(refusal->taken);
    disk.refusesOpen = false;
    // A refused open leaves the object usable: the same one opens once the disk allows it.
    ASSERT_EQ(file.open(true), std::nullopt);
    // Room for two bytes makes the three-byte write fail.
    disk.room = 2;
    EXPECT_EQ(file.write("abc"), "traces/site.pcapng: No space left on device");
}

}  // namespace
}  // namespace mvs
