#pragma once
// A file written by a thread of the writer's own, so a slow or full disk never holds up the
// event loop: bytes and rotations wait in a queue of a bounded size. A write that fails (a full
// disk) or a queue that outgrows its bound (a disk that does not keep up) stops the writing for
// good; the owner reads failure() and logs it once. The file calls are the platform's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/files/file_output.h"
#include "core/files/rotating_file.h"
#include "core/files/writable_files.h"

namespace mvs {

class QueuedFileWriter : public FileOutput {
public:
    static constexpr std::size_t kDefaultMaxQueuedBytes = std::size_t{16} << 20U;

    /// Opens `path` through `files` on the calling thread, emptied or continued after what it
    /// holds; throws std::runtime_error ("FILE: reason") when it cannot, FileTakenError when
    /// another program writes it.
    QueuedFileWriter(std::unique_ptr<WritableFiles> files, std::filesystem::path path, bool emptied,
                     std::size_t maxQueuedBytes = kDefaultMaxQueuedBytes);
    QueuedFileWriter(const QueuedFileWriter&) = delete;
    QueuedFileWriter& operator=(const QueuedFileWriter&) = delete;
    QueuedFileWriter(QueuedFileWriter&&) = delete;
    QueuedFileWriter& operator=(QueuedFileWriter&&) = delete;
    /// Writes what is still queued, then closes the file.
    ~QueuedFileWriter() override;

    void append(Bytes bytes) override;
    void rotate(int keptFiles) override;
    [[nodiscard]] std::optional<std::string> failure() const override;

    /// What the file held when it was opened (0 when emptied).
    [[nodiscard]] std::uint64_t startSize() const { return startSize_; }

private:
    struct Item {
        Bytes bytes;
        int rotateKeeping = 0;  ///< above 0: rotate, keeping so many files
    };

    std::uint64_t openFile(bool emptied);
    void run();
    void queue(Item item, std::size_t size);

    const std::unique_ptr<WritableFiles> files_;
    RotatingFile file_;  ///< used by the writer's thread alone once it runs
    const std::size_t maxQueuedBytes_;
    const std::uint64_t startSize_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::size_t queuedBytes_ = 0;
    bool stopping_ = false;
    std::optional<std::string> failure_;
    std::thread thread_;  ///< last: starts once everything above is in place
};

}  // namespace mvs
