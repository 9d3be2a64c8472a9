#pragma once
// The trace of a run: what went over the radio's line and the server connections, and the event
// log's lines, each with its time stamp to the microsecond, as pcapng blocks for Wireshark.
//
// Interfaces, numbered in the order of their blocks:
//   0 "radio"         link type USER0: the serial bytes of each read and write, as they went
//   1 "zantor"        link type USER1: the primary server's packets, and the raw reads
//   2 "email-zantor"  link type USER1: the same for the e-mail server
//   3 "event-log"     link type USER2: each log line, time stamp and text as the log shows it
// A server record starts with one byte that says what follows: a packet as it went over the
// wire (delimiters, escapes and CRC; each received frame, good or bad, and each sent one) or the
// bytes of one read as they came. The log-in's password never enters the trace: its packet is
// recorded with the password masked, and what the gateway sends is only recorded as packets.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/log/event_log.h"
#include "core/ports.h"
#include "core/server/packet.h"
#include "core/trace/pcapng.h"
#include "core/trace/trace_output.h"
#include "core/trace/trace_sink.h"

namespace mvs {

enum class TraceInterface : std::uint8_t { Radio, PrimaryServer, EmailServer, EventLog };
inline constexpr int kTraceInterfaceCount = 4;

/// The first byte of a server record.
enum class ServerRecord : std::uint8_t {
    Packet = 0,   ///< one frame, from its opening to its closing delimiter
    RawRead = 1,  ///< the bytes of one read from the socket
};

/// What the log-in packet shows of the password, here and in the simulators' lines.
inline constexpr std::string_view kPasswordHidden = "(password hidden)";

/// A payload as it may be traced: a log-in ("K", version, ":", password) keeps what stands
/// before its password and shows kPasswordHidden for it; anything else is unchanged.
Bytes maskedPayload(std::string_view payload);

/// How big a trace may grow: the current file is rotated once the next block would take it
/// past `maxFileBytes`, and `files` files are kept in all (the current one included).
struct TraceLimits {
    std::uint64_t maxFileBytes = std::uint64_t{100} << 20U;
    int files = 5;
};

class TraceRecorder final : public TraceSink, public LogLineSink {
public:
    /// Writes the file's header at once. `log` hears, once, why the trace stopped; clock,
    /// output and log must outlive the recorder.
    TraceRecorder(const Clock& clock, TraceOutput& output, LogSink& log, TraceLimits limits);

    void serialRead(const Bytes& bytes) override;
    void serialWritten(const Bytes& bytes) override;
    void serverRead(int link, const Bytes& bytes) override;
    void serverSent(int link, const Bytes& bytes) override;
    void logLine(const std::string& line) override;

    /// The output failed: nothing more is recorded.
    [[nodiscard]] bool stopped() const { return stopped_; }

private:
    /// Per server connection: the frames being cut out of each direction's stream.
    struct LinkStreams {
        Bytes receivedFrame;            ///< wire bytes since the last delimiter read
        bool receivedOverlong = false;  ///< the frame being read outgrew the limit: not recorded
        Deframer sent;                  ///< what the gateway sends always frames well
    };

    void recordReceived(int link, const Bytes& bytes);
    void recordSent(int link, const Bytes& bytes);
    void record(TraceInterface interface, pcapng::Direction direction, std::string_view data);
    void writeHeader();
    void append(Bytes block);
    /// True (and logs the reason, once) when the output has failed.
    bool outputFailed();

    const Clock& clock_;
    TraceOutput& output_;
    LogSink& log_;
    TraceLimits limits_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t headerBytes_ = 0;
    std::array<LinkStreams, 2> links_;
    bool stopped_ = false;
};

}  // namespace mvs
