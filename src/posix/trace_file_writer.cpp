#include "posix/trace_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace mvs {
namespace {

UniqueFd createTraceFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600));
    if (!fd.valid()) {
        throw std::system_error(errno, std::generic_category(), path.string());
    }
    return fd;
}

std::string systemText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

TraceFileWriter::TraceFileWriter(std::filesystem::path path, std::size_t maxQueuedBytes)
    : path_(std::move(path)),
      maxQueuedBytes_(maxQueuedBytes),
      file_(createTraceFile(path_)),
      thread_([this] { run(); }) {}

TraceFileWriter::~TraceFileWriter() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TraceFileWriter::append(Bytes bytes) {
    const std::size_t size = bytes.size();
    queue(Item{std::move(bytes), 0}, size);
}

void TraceFileWriter::rotate(int keptFiles) {
    queue(Item{{}, keptFiles < 1 ? 1 : keptFiles}, 0);
}

std::optional<std::string> TraceFileWriter::failure() const {
    const std::scoped_lock lock(mutex_);
    return failure_;
}

void TraceFileWriter::queue(Item item, std::size_t size) {
    {
        const std::scoped_lock lock(mutex_);
        if (failure_) {
            return;
        }
        if (queuedBytes_ + size > maxQueuedBytes_) {
            failure_ = path_.string() + ": the disk does not keep up with the trace";
            queue_.clear();
            queuedBytes_ = 0;
            return;
        }
        queuedBytes_ += size;
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void TraceFileWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) {
            break;  // stopping, and everything is written
        }
        Item item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item.bytes.size();
        lock.unlock();
        auto failed = item.rotateKeeping > 0 ? rotateFiles(item.rotateKeeping) : write(item.bytes);
        lock.lock();
        if (failed && !failure_) {
            failure_ = std::move(failed);
        }
        if (failure_) {
            queue_.clear();
            queuedBytes_ = 0;
        }
    }
    lock.unlock();
    file_.reset();
}

std::optional<std::string> TraceFileWriter::write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return path_.string() + ": " + systemText(n < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> TraceFileWriter::rotateFiles(int keptFiles) {
    if (file_.close() != 0) {
        return path_.string() + ": " + systemText(errno);
    }
    // The oldest goes, each older file moves up one, the current one becomes the first.
    std::error_code ignored;
    std::filesystem::remove(rotatedTracePath(path_, keptFiles - 1), ignored);
    for (int n = keptFiles - 2; n >= 0; --n) {
        std::filesystem::rename(rotatedTracePath(path_, n), rotatedTracePath(path_, n + 1),
                                ignored);
    }
    try {
        file_ = createTraceFile(path_);
    } catch (const std::system_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace mvs
