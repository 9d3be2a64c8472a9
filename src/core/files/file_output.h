#pragma once
// Where a written file's bytes go (a trace, the log's file): a file written beside the event
// loop. Nothing here waits for the disk.

#include <optional>
#include <string>

#include "core/ports.h"

namespace mvs {

class FileOutput {
public:
    virtual ~FileOutput() = default;
    /// Queues bytes for the end of the current file; never waits for the disk.
    virtual void append(Bytes bytes) = 0;
    /// After what is queued: the current file becomes the first of the older ones (those
    /// beyond `keptFiles` in all are removed) and a new, empty current file begins.
    virtual void rotate(int keptFiles) = 0;
    /// Why the output stopped writing, once it has (a full disk, a disk that does not keep up):
    /// from then on it drops everything.
    [[nodiscard]] virtual std::optional<std::string> failure() const = 0;
};

}  // namespace mvs
