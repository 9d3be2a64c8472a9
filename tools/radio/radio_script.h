#pragma once
// The lines of a radio script: frames to send, and the two things a script may change on the
// way (how the radio answers, and pulling its cable).
//
//   E100100012                 sent as STX E100100012 ETX
//   <STX>E1001000              holds STX or ETX: sent exactly as written (a frame without end)
//   raw \xFF\xFEnoise          sent exactly as written, never framed
//   answer nak,ack             from now on answer the commands so, in turn
//   unplug                     close the line once everything before it has gone out

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/script.h"
#include "radio/radio_answer.h"

namespace mvs::tools {

struct RadioAction {
    enum class Kind : std::uint8_t { Send, SetAnswers, Unplug };
    Kind kind = Kind::Send;
    Bytes bytes;                  ///< Send
    std::vector<Answer> answers;  ///< SetAnswers
};

inline constexpr auto kRadioKeywords = std::to_array<std::string_view>({"raw", "answer", "unplug"});

/// The action of one script line; throws ScriptError on a line that cannot be read.
RadioAction radioAction(const ScriptLine& line);

/// A script and the action of each of its lines.
struct RadioScript {
    Script script;
    std::vector<RadioAction> actions;  ///< one per line of script.lines
};

/// Reads a radio script file; throws ScriptError naming the file and line.
RadioScript loadRadioScript(const std::string& path);

/// The bytes a data line stands for: framed with STX and ETX unless it holds either already.
Bytes framedUnlessFramed(std::string_view text);

}  // namespace mvs::tools
