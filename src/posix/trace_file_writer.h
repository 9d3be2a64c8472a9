#pragma once
// The trace file: the blocks the recorder hands over are written by a thread of the writer's
// own, so a slow or full disk never holds up the event loop. A write that fails (a full disk)
// or a queue that outgrows its bound (a disk that does not keep up) stops the writing for good;
// the recorder reads failure() and logs it once.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/trace/trace_output.h"
#include "posix/unique_fd.h"

namespace mvs {

class TraceFileWriter final : public TraceOutput {
public:
    static constexpr std::size_t kDefaultMaxQueuedBytes = std::size_t{16} << 20U;

    /// Creates `path` afresh (readable by its owner only: a trace holds what the fleet said);
    /// throws std::system_error when it cannot.
    explicit TraceFileWriter(std::filesystem::path path,
                             std::size_t maxQueuedBytes = kDefaultMaxQueuedBytes);
    TraceFileWriter(const TraceFileWriter&) = delete;
    TraceFileWriter& operator=(const TraceFileWriter&) = delete;
    TraceFileWriter(TraceFileWriter&&) = delete;
    TraceFileWriter& operator=(TraceFileWriter&&) = delete;
    /// Writes what is still queued, then closes the file.
    ~TraceFileWriter() override;

    void append(Bytes bytes) override;
    void rotate(int keptFiles) override;
    [[nodiscard]] std::optional<std::string> failure() const override;

private:
    struct Item {
        Bytes bytes;
        int rotateKeeping = 0;  ///< above 0: rotate, keeping so many files
    };

    void run();
    /// On the writer's thread: the whole of `bytes` into the file, or the reason it failed.
    std::optional<std::string> write(const Bytes& bytes);
    std::optional<std::string> rotateFiles(int keptFiles);
    void queue(Item item, std::size_t size);

    const std::filesystem::path path_;
    const std::size_t maxQueuedBytes_;
    UniqueFd file_;  ///< used by the writer's thread alone once it runs

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::size_t queuedBytes_ = 0;
    bool stopping_ = false;
    std::optional<std::string> failure_;
    std::thread thread_;  ///< last: starts once everything above is in place
};

}  // namespace mvs
