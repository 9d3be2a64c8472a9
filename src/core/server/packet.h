#pragma once
// Server packets: a payload framed by 0xC0 delimiters, SLIP-escaped, followed by a 16-bit CRC
// (polynomial 0x1021, register 0x1D0F, most significant bit first, no reflection, no final XOR).
// The framer and the deframer are pure byte transformations: no socket in sight.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/ports.h"

namespace mvs {

inline constexpr unsigned char kFrameEnd = 0xC0;       ///< delimiter, opens and closes a frame
inline constexpr unsigned char kFrameEscape = 0xDB;    ///< the next byte stands for a special one
inline constexpr unsigned char kEscapedEnd = 0xDC;     ///< after kFrameEscape: a 0xC0 byte
inline constexpr unsigned char kEscapedEscape = 0xDD;  ///< after kFrameEscape: a 0xDB byte
inline constexpr std::uint16_t kCrcInit = 0x1D0F;
inline constexpr std::uint16_t kCrcPolynomial = 0x1021;

/// The largest payload a deframer keeps; a longer frame is discarded as bad.
inline constexpr std::size_t kMaxPayloadBytes = 32767;

namespace detail {
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i << 8U;
        for (int bit = 0; bit < 8; ++bit) {
            v = (v & 0x8000U) != 0 ? ((v << 1U) ^ kCrcPolynomial) & 0xFFFFU : (v << 1U) & 0xFFFFU;
        }
        table[i] = static_cast<std::uint16_t>(v);
    }
    return table;
}
}  // namespace detail

/// The most-significant-bit-first table of polynomial 0x1021, built by the compiler.
inline constexpr std::array<std::uint16_t, 256> crcTable = detail::makeCrcTable();

/// Advances the CRC register over one raw (unescaped) byte.
constexpr std::uint16_t crcStep(std::uint16_t crc, unsigned char byte) {
    const auto index = static_cast<unsigned>(crc >> 8U) ^ byte;
    return static_cast<std::uint16_t>(((crc << 8U) & 0xFFFFU) ^ crcTable[index]);
}

/// The CRC of a whole payload, as the framer computes it.
constexpr std::uint16_t packetCrc(std::string_view payload) {
    std::uint16_t crc = kCrcInit;
    for (const char c : payload) {
        crc = crcStep(crc, static_cast<unsigned char>(c));
    }
    return crc;
}

/// Appends the escaped form of one raw byte to the frame and advances the CRC over the raw byte.
void addPacket(unsigned char byte, Bytes& frame, std::uint16_t& crc);

/// The complete frame of a payload, ready for one send on a server socket.
Bytes FormPacket(std::string_view payload);

/// The receiving half: fed the bytes of one connection in order, it reports every good frame
/// and every bad one. One instance per connection, so two streams cannot spoil each other.
class Deframer {
public:
    enum class Step : std::uint8_t {
        None,      ///< the byte was taken; no frame ended
        Frame,     ///< a good frame ended; frame() holds its payload until the next step
        BadFrame,  ///< a frame failed its CRC check or outgrew kMaxPayloadBytes
    };

    /// One byte of the stream. A frame of 0 to 2 bytes between delimiters ends silently.
    Step step(unsigned char byte);

    /// The payload of the frame that the last step reported, CRC removed.
    [[nodiscard]] std::string_view frame() const;

    /// Feeds a chunk: onFrame(std::string_view payload) for each good frame at its closing
    /// delimiter, onBadFrame() for each bad one, then the rest of the chunk as before.
    template <typename OnFrame, typename OnBadFrame>
    void feed(std::string_view bytes, OnFrame&& onFrame, OnBadFrame&& onBadFrame) {
        for (const char c : bytes) {
            switch (step(static_cast<unsigned char>(c))) {
                case Step::None:
                    break;
                case Step::Frame:
                    onFrame(frame());
                    break;
                case Step::BadFrame:
                    onBadFrame();
                    break;
            }
        }
    }

    /// Back to the state of a fresh stream: nothing buffered, no escape pending, register 0.
    void reset();

    [[nodiscard]] const Bytes& rxPacket() const { return rxPacket_; }
    [[nodiscard]] bool rxEscape() const { return rxEscape_; }
    [[nodiscard]] std::uint16_t rxCrc() const { return rxCrc_; }

private:
    Bytes rxPacket_;         ///< unescaped bytes of the frame in progress, CRC bytes included
    bool rxEscape_ = false;  ///< the previous byte was 0xDB; survives a delimiter
    /// Running CRC over rxPacket_. It starts at 0, not kCrcInit: only bytes before the very first
    /// delimiter are checked against it, and every delimiter sets it to kCrcInit.
    std::uint16_t rxCrc_ = 0;
    bool overlong_ = false;  ///< the frame in progress outgrew the limit; its bytes are dropped
    Bytes lastFrame_;        ///< the frame reported by the last Step::Frame, CRC bytes included
};

}  // namespace mvs
