#include "qt/qt_descriptor_watcher.h"

#include <QSocketNotifier>
#include <utility>

namespace mvs {
namespace {

class QtDescriptorWatch final : public DescriptorWatch {
public:
    QtDescriptorWatch(int descriptor, Readiness readiness, std::function<void()> onReady)
        : notifier_(descriptor, readiness == Readiness::Readable ? QSocketNotifier::Read
                                                                 : QSocketNotifier::Write),
          onReady_(std::move(onReady)) {
        notifier_.setEnabled(false);
        QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_,
                         [this] { onReady_(); });
    }
    QtDescriptorWatch(const QtDescriptorWatch&) = delete;
    QtDescriptorWatch& operator=(const QtDescriptorWatch&) = delete;
    QtDescriptorWatch(QtDescriptorWatch&&) = delete;
    QtDescriptorWatch& operator=(QtDescriptorWatch&&) = delete;
    ~QtDescriptorWatch() override = default;

    void arm() override { notifier_.setEnabled(true); }
    void disarm() override { notifier_.setEnabled(false); }

private:
    QSocketNotifier notifier_;
    std::function<void()> onReady_;
};

}  // namespace

std::unique_ptr<DescriptorWatch> QtDescriptorWatcher::watch(int descriptor, Readiness readiness,
                                                            std::function<void()> onReady) {
    return std::make_unique<QtDescriptorWatch>(descriptor, readiness, std::move(onReady));
}

}  // namespace mvs
