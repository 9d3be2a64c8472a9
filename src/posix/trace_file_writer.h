#pragma once
// The trace file on POSIX: the core's queued writer (its own thread, a bounded queue, rotation)
// over the POSIX file calls. The file is made afresh, readable by its owner only: a trace holds
// what the fleet said.

#include <filesystem>
#include <memory>

#include "core/files/queued_file_writer.h"
#include "posix/posix_writable_files.h"

namespace mvs {

class TraceFileWriter final : public QueuedFileWriter {
public:
    /// Creates `path` afresh; throws std::runtime_error when it cannot.
    explicit TraceFileWriter(std::filesystem::path path,
                             std::size_t maxQueuedBytes = kDefaultMaxQueuedBytes)
        : QueuedFileWriter(std::make_unique<PosixWritableFiles>(), std::move(path), true,
                           maxQueuedBytes) {}
};

}  // namespace mvs
