/*
 * Bytes and rotations share one queue, which a single thread empties in order into the rotating
 * file, so a rotation falls between the writes around it. The mutex guards the queue, its byte
 * count, the stop flag and the failure, and is released during file calls. The first failure
 * stays: it clears the queue, and later items are dropped.
 */
#include "core/files/queued_file_writer.h"

#include <stdexcept>
#include <utility>

namespace mvs {

QueuedFileWriter::QueuedFileWriter(std::unique_ptr<WritableFiles> files, std::filesystem::path path,
                                   bool emptied, std::size_t maxQueuedBytes)
    : files_(std::move(files)),
      file_(*files_, std::move(path)),
      maxQueuedBytes_(maxQueuedBytes),
      startSize_(openFile(emptied)),
      thread_([this] { run(); }) {}

QueuedFileWriter::~QueuedFileWriter() {
    {
        // Set under the mutex, so the thread cannot miss the wake-up between testing its condition
        // and going to sleep.
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

std::uint64_t QueuedFileWriter::openFile(bool emptied) {
    if (auto refusal = file_.open(emptied)) {
        if (refusal->taken) {
            throw FileTakenError(refusal->reason);
        }
        throw std::runtime_error(refusal->reason);
    }
    return file_.size();
}

void QueuedFileWriter::append(Bytes bytes) {
    const std::size_t size = bytes.size();
    queue(Item{std::move(bytes), 0}, size);
}

void QueuedFileWriter::rotate(int keptFiles) {
    // 0 marks an item as a write, so a lower count is raised to 1 to stay a rotation.
    queue(Item{{}, keptFiles < 1 ? 1 : keptFiles}, 0);
}

std::optional<std::string> QueuedFileWriter::failure() const {
    const std::scoped_lock lock(mutex_);
    return failure_;
}

void QueuedFileWriter::queue(Item item, std::size_t size) {
    {
        const std::scoped_lock lock(mutex_);
        if (failure_) {
            return;
        }
        // The item being written is already off the count. With a bound of 100 and 90 queued, 10
        // more fit but 11 fail the writer.
        if (queuedBytes_ + size > maxQueuedBytes_) {
            failure_ = pathText(file_.path()) + ": the disk does not keep up";
            queue_.clear();
            queuedBytes_ = 0;
            return;
        }
        queuedBytes_ += size;
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
}

void QueuedFileWriter::run() {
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
        auto failed =
            item.rotateKeeping > 0 ? file_.rotate(item.rotateKeeping) : file_.write(item.bytes);
        lock.lock();
        // queue() may have recorded an overflow while the lock was released; that earlier reason
        // stays.
        if (failed && !failure_) {
            failure_ = std::move(failed);
        }
        if (failure_) {
            queue_.clear();
            queuedBytes_ = 0;
        }
    }
    lock.unlock();
    file_.close();
}

}  // namespace mvs
