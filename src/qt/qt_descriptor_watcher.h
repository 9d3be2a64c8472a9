#pragma once
// The descriptor watch of the POSIX layer over a QSocketNotifier of the Qt event loop.

#include <functional>
#include <memory>

#include "posix/descriptor_watch.h"

namespace mvs {

class QtDescriptorWatcher final : public DescriptorWatcher {
public:
    [[nodiscard]] std::unique_ptr<DescriptorWatch> watch(int descriptor, Readiness readiness,
                                                         std::function<void()> onReady) override;
};

}  // namespace mvs
