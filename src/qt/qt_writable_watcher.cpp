#include "qt/qt_writable_watcher.h"

#include <QSocketNotifier>
#include <utility>

namespace mvs {
namespace {

class QtWritableWatch final : public WritableWatch {
public:
    QtWritableWatch(int descriptor, std::function<void()> onWritable)
        : notifier_(descriptor, QSocketNotifier::Write), onWritable_(std::move(onWritable)) {
        notifier_.setEnabled(false);
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] {
            // The line stays writable until it is full again: no second call until the handler
            // has written and armed the watch anew.
            notifier_.setEnabled(false);
            onWritable_();
        });
    }
    void arm() override { notifier_.setEnabled(true); }
    void disarm() override { notifier_.setEnabled(false); }

private:
    QSocketNotifier notifier_;
    std::function<void()> onWritable_;
};

}  // namespace

std::unique_ptr<WritableWatch> QtWritableWatcher::watch(int descriptor,
                                                        std::function<void()> onWritable) {
    return std::make_unique<QtWritableWatch>(descriptor, std::move(onWritable));
}

}  // namespace mvs
