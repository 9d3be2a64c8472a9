#pragma once
// Where a trace's bytes go: a file written beside the event loop by the platform layer. Nothing
// here waits for the disk.

#include <optional>
#include <string>

#include "core/ports.h"

namespace mvs {

class TraceOutput {
public:
    virtual ~TraceOutput() = default;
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

#include <filesystem>

namespace mvs {

/// The name of the n-th older file of a rotated trace: "site.pcapng" gives "site.1.pcapng",
/// so that the older files still open in Wireshark by their extension; n 0 is `path` itself.
inline std::filesystem::path rotatedTracePath(const std::filesystem::path& path, int n) {
    if (n == 0) {
        return path;
    }
    std::filesystem::path rotated = path;
    rotated.replace_filename(path.stem().string() + "." + std::to_string(n) +
                             path.extension().string());
    return rotated;
}

}  // namespace mvs
