#pragma once
// The radio's side of a command: taking the gateway's frames out of the byte stream, and the
// response frame it gives back.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/radio/radio_framer.h"

namespace mvs::tools {

/// How the radio responds to a command. The response code is the enum's value.
enum class Answer : std::uint8_t {
    Ack = 0,
    Nak = 1,
    Busy = 2,
    BadCommand = 3,
    Cancelled = 4,
    Stunned = 5,
    Silent = 255,  ///< no response at all
};

/// Answers by name (ack, nak, busy, bad, cancelled, stunned, silent), comma-separated; used in
/// turn, starting again after the last. Throws ScriptError on an unknown name.
std::vector<Answer> parseAnswers(std::string_view list);

/// The response frame to a command (its text between STX and ETX), nullopt for silence.
/// Protocol 1: the code alone. Protocol 2: the code, the command's packet id (its last two
/// characters, echoed as they are) and "00"; a command too short to hold an id gets the code
/// alone.
std::optional<Bytes> responseTo(std::string_view commandText, Answer answer, int protocol);

/// Frame assembly as the radio does it, with the gateway's own framer: STX opens a frame
/// (dropping a partial one), ETX closes it; what the framer passes over is told as noise.
class CommandAssembler {
public:
    struct Piece {
        enum class Kind : std::uint8_t {
            Command,  ///< a whole frame, STX and ETX included
            Noise,    ///< bytes outside any frame, or a frame cut short by the next STX
        };
        Kind kind;
        Bytes bytes;
    };

    /// A frame whose text is longer than this is given up as noise, so memory stays bounded.
    /// Longer than the gateway's own limit: a server's command may be up to a packet long.
    static constexpr std::size_t kMaxFrameBytes = 65536;

    /// The commands and noise that `bytes` complete, in order. Noise is reported at the end of
    /// each call, or where a frame begins.
    std::vector<Piece> feed(std::string_view bytes);

private:
    RadioFramer framer_{kMaxFrameBytes};
};

}  // namespace mvs::tools
