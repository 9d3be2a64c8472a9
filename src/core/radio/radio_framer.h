#pragma once
// The radio's framing: a frame is STX, its text, ETX. The framer is a pure byte transformation,
// fed the serial bytes in order; no port in sight.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ports.h"

namespace mvs {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

/// The longest frame text kept. A radio that sends more without an ETX is babbling; its frame is
/// dropped so that it cannot fill the memory.
inline constexpr std::size_t kMaxFrameLength = 4096;

/// A frame as the radio sends it: STX, the text, ETX.
Bytes radioFrame(std::string_view text);

/// The receiving half. Between frames everything up to the next STX is ignored, an ETX
/// included; an STX inside a frame drops the unfinished frame and opens a new one.
class RadioFramer {
public:
    enum class Step : std::uint8_t {
        None,      ///< the byte was taken; no frame ended
        Frame,     ///< an ETX ended a frame; frame() holds its text until the next STX
        Overflow,  ///< the frame outgrew its longest length and is dropped
    };

    /// Frames whose text outgrows `maxFrameLength` are dropped.
    explicit RadioFramer(std::size_t maxFrameLength = kMaxFrameLength)
        : maxFrameLength_(maxFrameLength) {}

    /// One byte of the stream.
    Step step(char byte);

    /// Feeds a chunk: onFrame(std::string_view text) for each frame at its ETX, onOverflow() for
    /// each frame dropped as too long, then the rest of the chunk as before.
    template <typename OnFrame, typename OnOverflow>
    void feed(std::string_view bytes, OnFrame&& onFrame, OnOverflow&& onOverflow) {
        for (const char c : bytes) {
            switch (step(c)) {
                case Step::None:
                    break;
                case Step::Frame:
                    onFrame(std::string_view(frame_));
                    break;
                case Step::Overflow:
                    onOverflow();
                    break;
            }
        }
    }

    /// Forgets a frame still being assembled.
    void forgetUnfinishedFrame();

    /// The text of the frame being assembled, or of the last one ended, STX excluded.
    [[nodiscard]] const Bytes& frame() const { return frame_; }
    /// True between an STX and its ETX.
    [[nodiscard]] bool inFrame() const { return inFrame_; }

private:
    std::size_t maxFrameLength_;
    Bytes frame_;
    bool inFrame_ = false;
};

}  // namespace mvs
