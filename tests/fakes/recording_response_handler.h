#pragma once
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// Records the response frames handed to the command stack, in order.
class RecordingResponseHandler : public RadioResponseHandler {
public:
    void onRadioResponse(const Bytes& frame) override { frames.push_back(frame); }

    std::vector<Bytes> frames;
};

}  // namespace mvs::test
