#include "core/files/queued_file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/memory_files.h"

namespace mvs {
namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

/// Waits, up to a deadline, for the writer's thread to meet its failure.
std::optional<std::string> failureWithin(const QueuedFileWriter& writer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writer.failure() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return writer.failure();
}

TEST(QueuedFileWriterTest, WritesEverythingQueuedAndRotatesInOrderBeforeItCloses) {
    test::MemoryDisk disk;
    {
        QueuedFileWriter writer(std::make_unique<test::MemoryFiles>(disk), "site.pcapng", true);
        for (int i = 0; i < 1000; ++i) {
            writer.append("block " + std::to_string(i) + "\n");
            if (i == 499) {
                writer.rotate(2);
            }
        }
    }
    const std::string older = disk.contentOf("site.1.pcapng");
    const std::string current = disk.contentOf("site.pcapng");
    EXPECT_TRUE(older.starts_with("block 0\n") && older.ends_with("block 499\n")) << older;
    EXPECT_TRUE(current.starts_with("block 500\n") && current.ends_with("block 999\n"));
}

TEST(QueuedFileWriterTest, AFileThatCannotBeOpenedThrowsWithItsName) {
    test::MemoryDisk disk;
    disk.refusesOpen = true;
    try {
        QueuedFileWriter writer(std::make_unique<test::MemoryFiles>(disk), "site.pcapng", true);
        ADD_FAILURE() << "no exception";
    } catch (const FileTakenError& /*taken*/) {
        ADD_FAILURE() << "a refused file is not one that another program writes";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "site.pcapng: Access is denied.");
    }
}

TEST(QueuedFileWriterTest, AFileAnotherProgramWritesIsToldAsTakenAndKeepsWhatItHeld) {
    test::MemoryDisk disk;
    disk.files["site.pcapng"] = "the other gateway's trace";
    disk.heldByAnother = "site.pcapng";
    try {
        QueuedFileWriter writer(std::make_unique<test::MemoryFiles>(disk), "site.pcapng", true);
        ADD_FAILURE() << "no exception";
    } catch (const FileTakenError& error) {
        EXPECT_STREQ(error.what(), "site.pcapng: written by another program");
    }
    EXPECT_EQ(disk.contentOf("site.pcapng"), "the other gateway's trace");
}

TEST(QueuedFileWriterTest, AFullDiskStopsTheWritingForGood) {
    test::MemoryDisk disk;
    disk.room = 4;
    QueuedFileWriter writer(std::make_unique<test::MemoryFiles>(disk), "site.log", false);
    writer.append("more than the disk takes");
    EXPECT_THAT(failureWithin(writer), Optional(HasSubstr("site.log: No space left on device")));
    {
        const std::scoped_lock lock(disk.mutex);
        disk.room.reset();
    }
    writer.append("dropped without a word");  // never waits, never throws
    writer.rotate(3);
    EXPECT_THAT(writer.failure(), Optional(HasSubstr("No space left")));
}

TEST(QueuedFileWriterTest, AQueueBeyondItsBoundIsAFailureInsteadOfEndlessMemory) {
    test::MemoryDisk disk;
    QueuedFileWriter writer(std::make_unique<test::MemoryFiles>(disk), "site.pcapng", true, 16);
    writer.append(Bytes(17, 'x'));
    EXPECT_THAT(writer.failure(), Optional(HasSubstr("site.pcapng: the disk does not keep up")));
}

}  // namespace
}  // namespace mvs
