#include "core/server/packet.h"

namespace mvs {

static_assert(crcTable[1] == 0x1021 && crcTable[255] == 0x1EF0);
static_assert(packetCrc("123456789") == 0xE5CC);

namespace {

/// Appends one byte in its escaped form.
void appendEscaped(Bytes& frame, unsigned char byte) {
    if (byte == kFrameEnd) {
        frame.push_back(static_cast<char>(kFrameEscape));
        frame.push_back(static_cast<char>(kEscapedEnd));
    } else if (byte == kFrameEscape) {
        frame.push_back(static_cast<char>(kFrameEscape));
        frame.push_back(static_cast<char>(kEscapedEscape));
    } else {
        frame.push_back(static_cast<char>(byte));
    }
}

/// A frame's payload followed by its two CRC bytes.
constexpr std::size_t kMaxFrameBytes = kMaxPayloadBytes + 2;

}  // namespace

void addPacket(unsigned char byte, Bytes& frame, std::uint16_t& crc) {
    appendEscaped(frame, byte);
    crc = crcStep(crc, byte);
}

Bytes FormPacket(std::string_view payload) {
    Bytes frame;
    // Delimiters and CRC take at most six bytes; escapes are rare enough to grow on demand.
    frame.reserve(payload.size() + 8);
    frame.push_back(static_cast<char>(kFrameEnd));
    std::uint16_t crc = kCrcInit;
    for (const char c : payload) {
        addPacket(static_cast<unsigned char>(c), frame, crc);
    }
    appendEscaped(frame, static_cast<unsigned char>(crc >> 8U));
    appendEscaped(frame, static_cast<unsigned char>(crc & 0xFFU));
    frame.push_back(static_cast<char>(kFrameEnd));
    return frame;
}

Deframer::Step Deframer::step(unsigned char byte) {
    if (byte == kFrameEnd) {
        // A delimiter ends the frame in progress, whichever way, and begins the next one. A
        // pending escape is deliberately kept: the byte after the delimiter is taken as escaped.
        Step result = Step::None;
        if (overlong_) {
            result = Step::BadFrame;
        } else if (rxPacket_.size() > 2) {
            if (rxCrc_ == 0) {
                // The CRC bytes run through the register leave it at 0 on an intact frame.
                rxPacket_.swap(lastFrame_);
                result = Step::Frame;
            } else {
                result = Step::BadFrame;
            }
        }
        rxPacket_.clear();
        rxCrc_ = kCrcInit;
        overlong_ = false;
        return result;
    }
    if (byte == kFrameEscape) {
        rxEscape_ = true;
        return Step::None;
    }
    if (rxEscape_) {
        if (byte == kEscapedEnd) {
            byte = kFrameEnd;
        } else if (byte == kEscapedEscape) {
            byte = kFrameEscape;
        }
        rxEscape_ = false;
    }
    if (overlong_) {
        return Step::None;
    }
    if (rxPacket_.size() == kMaxFrameBytes) {
        // Memory stays bounded whatever the peer sends; the frame is reported at its end.
        overlong_ = true;
        rxPacket_.clear();
        return Step::None;
    }
    rxCrc_ = crcStep(rxCrc_, byte);
    rxPacket_.push_back(static_cast<char>(byte));
    return Step::None;
}

std::string_view Deframer::frame() const {
    std::string_view whole(lastFrame_);
    whole.remove_suffix(whole.size() < 2 ? whole.size() : 2);
    return whole;
}

void Deframer::reset() {
    rxPacket_.clear();
    rxEscape_ = false;
    rxCrc_ = 0;
    overlong_ = false;
}

}  // namespace mvs
