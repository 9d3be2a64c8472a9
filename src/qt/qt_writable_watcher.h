#pragma once
// The writable watch of the POSIX layer over a QSocketNotifier of the Qt event loop.

#include <functional>
#include <memory>

#include "posix/writable_watch.h"

namespace mvs {

class QtWritableWatcher final : public WritableWatcher {
public:
    [[nodiscard]] std::unique_ptr<WritableWatch> watch(int descriptor,
                                                       std::function<void()> onWritable) override;
};

}  // namespace mvs
