#include "core/radio/radio_framer.h"

namespace mvs {

Bytes radioFrame(std::string_view text) {
    Bytes frame;
    frame.reserve(text.size() + 2);
    frame += kStx;
    frame += text;
    frame += kEtx;
    return frame;
}

RadioFramer::Step RadioFramer::step(char byte) {
    if (byte == kStx) {
        frame_.clear();
        inFrame_ = true;
        return Step::None;
    }
    if (!inFrame_) {
        return Step::None;
    }
    if (byte == kEtx) {
        inFrame_ = false;
        return Step::Frame;
    }
    if (frame_.size() >= maxFrameLength_) {
        frame_.clear();
        inFrame_ = false;
        return Step::Overflow;
    }
    frame_ += byte;
    return Step::None;
}

void RadioFramer::forgetUnfinishedFrame() {
    if (inFrame_) {
        frame_.clear();
        inFrame_ = false;
    }
}

}  // namespace mvs
