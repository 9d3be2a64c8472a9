#pragma once
// The lines of a server command file, and of standard input:
//
//   [to=N] [ack=NUMBER] TEXT    a radio command; TEXT is framed with STX and ETX unless it holds
//                               either. With ack= it gets the header SOH, a running number, ",",
//                               NUMBER, "," in front. Goes to connection N, or else to the
//                               newest logged-in connection, once there is one.
//   raw [to=N] [ack=NUMBER] TEXT  the payload exactly as written, never framed with STX/ETX
//   badcrc [to=N] [TEXT]        a packet whose CRC is wrong (payload "A" when none is given)
//   garbage [to=N] [COUNT]      COUNT random bytes (never the 0xC0 delimiter; 64 by default)
//   reset [to=N]                half a packet, then a reset (RST) of the connection
//   close [to=N]                close the connection
//   stop-reading [to=N]         read nothing more from the connection (its receive window fills)
//   resume-reading [to=N]       read from it again

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/script.h"
#include "core/ports.h"

namespace mvs::tools {

struct ServerAction {
    enum class Kind : std::uint8_t {
        Command,
        BadCrc,
        Garbage,
        Reset,
        Close,
        StopReading,
        ResumeReading
    };
    Kind kind = Kind::Command;
    std::optional<int> target;             ///< the connection number; none: newest logged in
    std::optional<std::string> ackNumber;  ///< Command: the header's acknowledgement number
    Bytes payload;                         ///< Command, BadCrc
    std::size_t count = 0;                 ///< Garbage
};

inline constexpr auto kServerKeywords = std::to_array<std::string_view>(
    {"raw", "badcrc", "garbage", "reset", "close", "stop-reading", "resume-reading"});

/// The action of one line; throws ScriptError on a line that cannot be read.
ServerAction serverAction(const ScriptLine& line);

/// A command file and the action of each of its lines.
struct ServerScript {
    Script script;
    std::vector<ServerAction> actions;
};

/// Reads a command file; throws ScriptError naming the file and line.
ServerScript loadServerScript(const std::string& path);

/// The action of a line typed on standard input; nullopt for a blank or comment line. Throws
/// ScriptError on a line that cannot be read, and on sleep and repeat, which only a file holds.
std::optional<ServerAction> typedAction(std::string_view line);

/// The payload of a command: the header SOH, `sequence`, ",", `ackNumber`, "," when an
/// acknowledgement number is given, then the command.
Bytes commandPayload(const ServerAction& action, unsigned sequence);

}  // namespace mvs::tools
