#pragma once
// The radio command stack: 100 slots of commands that the servers sent for the fleet. They are
// handed to the radio one at a time; each transmission waits for the radio's response frame or
// for one second, whichever comes first. A command's bytes go to the line without holding up
// the rest of the gateway; one that does not get out within 2 s is cut short. An ACK or NAK
// frees its entry, an ACK of an addressed command is reported back to the server, and entries
// older than 10 s are given up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/settings/settings.h"

namespace mvs {

inline constexpr int kStackSlots = 100;       ///< slots 0..99; a slot is also a packet id
inline constexpr int kResponseWaitMs = 1000;  ///< Timer3: the wait for a response frame
/// Timer3 while a command is being written: the longest its bytes may take to reach the line.
/// What is left then is dropped and the write reported as cut short.
inline constexpr int kWriteBoundMs = 2000;
inline constexpr std::int64_t kStackExpirySeconds = 10;  ///< older entries are given up

/// One command from a server, as it waits on the stack.
struct StackEntry {
    Bytes command;               ///< the radio frame as the server sent it: STX, text, ETX
    SteadyTime queuedAt{};       ///< when the entry was put on the stack
    bool pending = false;        ///< the slot is in use (waiting or in flight)
    bool sent = false;           ///< the entry has been transmitted to the radio
    bool ackToServer = false;    ///< the radio's ACK is reported to the server
    Bytes unitId;                ///< the unit the command addresses; empty when none
    Bytes fleet;                 ///< that unit's fleet; empty for version-2 codes and when none
    bool viaEmail = false;       ///< came from the e-mail server connection
    std::int16_t ackNumber = 0;  ///< the server's number for the ACK report; 0 when none
};

/// What a slot holds, read from `pending` and `sent`.
enum class SlotState : std::uint8_t {
    Free,      ///< not pending: the next command from a server may take it
    Waiting,   ///< pending, not yet transmitted
    InFlight,  ///< transmitted; no ACK or NAK has named it yet
};

SlotState slotState(const StackEntry& entry);

/// A server payload split into its optional header and the radio command.
struct ServerCommand {
    Bytes command;
    std::int16_t ackNumber = 0;
};

/// Strips the header (SOH, a number, ",", the acknowledgement number, ",") from a payload.
/// Acknowledgement numbers outside 16 signed bits read as 0, the "no number" of the ACK report.
ServerCommand splitServerPayload(const Bytes& payload);

/// Whom a command addresses, read from its code (position 1 is the STX).
struct CommandAddress {
    Bytes fleet;
    Bytes unitId;
    bool ackToServer = false;
};

CommandAddress addressOf(const Bytes& command);

class CommandStack : public RadioResponseHandler {
public:
    /// `settings` is read at each use, so a reconfiguration takes effect at the next command.
    CommandStack(const Settings& settings, const Clock& clock, RadioHost& host, LogSink& log,
                 SerialPort& port, Timer& timer3, GatewayMetrics& metrics = noMetrics());

    /// Puts a server payload from `connection` (1 the e-mail server) into the lowest free slot
    /// and runs CheckStack. Returns the slot, or nullopt when the stack is full.
    std::optional<int> queueCommand(int connection, const Bytes& payload);

    /// Transmits the lowest waiting entry unless a response is still awaited; at most one per call.
    void CheckStack();

    /// The tick of the response timer: the wait is over, the next entry may go. While a
    /// command is still being written, the tick is the end of its write bound instead.
    void Timer3_Timer();

    /// The line has room again: more of the command being written goes out.
    void onPortWritable();
    /// The port is about to be closed: a command still being written is cut short there.
    void portClosing();

    /// A frame from the radio whose first character is a digit (text between STX and ETX).
    void onRadioResponse(const Bytes& frame) override;

    [[nodiscard]] const std::array<StackEntry, kStackSlots>& cmdStack() const { return cmdStack_; }
    [[nodiscard]] bool awaitingResponse() const { return awaitingResponse_; }
    [[nodiscard]] std::int16_t lastSentSlot() const { return lastSentSlot_; }
    /// A command's bytes are still on their way to the line.
    [[nodiscard]] bool writing() const { return writing_.has_value(); }
    /// Counts the countdowns of Timer3 started: a tick that finds the count changed since it
    /// was due belongs to a countdown that is gone.
    [[nodiscard]] std::uint64_t timer3Countdowns() const { return timer3Countdowns_; }

private:
    /// The command whose bytes are on their way to the line.
    struct Write {
        int slot;
        Bytes frame;
        std::size_t unwritten;  ///< bytes still waiting in the port at the last look
    };

    [[nodiscard]] bool isExpired(const StackEntry& entry) const;
    void expireOldEntries();
    [[nodiscard]] std::optional<int> lowestSlot(SlotState state) const;
    [[nodiscard]] Bytes transmittedFrame(const Bytes& command, int slot) const;
    void restartTimer3(int milliseconds = kResponseWaitMs);
    /// Every byte of the command is on the line: "<TX>", and the wait for its response.
    void writeDone();
    /// The command did not get out whole: the rest is dropped and the entry freed, as no
    /// response can be credited to half a command; the wait stands, so that the next command
    /// does not follow a fragment straight away.
    void writeCut(const std::string& reason);
    /// One last look at the line when the write bound ends, then done or cut.
    void writeBoundReached();
    void logTransmitted(const Bytes& frame);
    /// With the timer stopped and entries still pending, sets it for the moment the oldest of
    /// them is to be given up.
    void armExpiryTimer();
    [[nodiscard]] int responseSlot(const Bytes& frame);
    void handleAck(const Bytes& frame, int slot);
    void handleNak(const Bytes& frame, int slot);

    const Settings& settings_;
    const Clock& clock_;
    RadioHost& host_;
    LogSink& log_;
    SerialPort& port_;
    Timer& timer3_;
    GatewayMetrics& metrics_;

    std::array<StackEntry, kStackSlots> cmdStack_{};
    bool awaitingResponse_ = false;
    std::int16_t lastSentSlot_ = -1;
    std::optional<Write> writing_;
    std::uint64_t timer3Countdowns_ = 0;
};

}  // namespace mvs
