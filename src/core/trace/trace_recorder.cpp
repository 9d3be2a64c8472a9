#include "core/trace/trace_recorder.h"

#include <chrono>
#include <utility>

#include "core/version.h"

namespace mvs {
namespace {

constexpr std::array<std::string_view, kTraceInterfaceCount> kInterfaceNames = {
    "radio", "zantor", "email-zantor", "event-log"};
constexpr std::array<std::uint16_t, kTraceInterfaceCount> kInterfaceLinkTypes = {
    pcapng::kLinkTypeUser0, pcapng::kLinkTypeUser0 + 1, pcapng::kLinkTypeUser0 + 1,
    pcapng::kLinkTypeUser0 + 2};

/// A received frame longer than this on the wire (every byte escaped, CRC and delimiters) is
/// garbage, not a packet: its bytes stay in the raw reads only.
constexpr std::size_t kMaxWireFrame = 2 * (kMaxPayloadBytes + 2) + 2;

TraceInterface serverInterface(int link) {
    return link == 0 ? TraceInterface::PrimaryServer : TraceInterface::EmailServer;
}

Bytes serverRecord(ServerRecord kind, std::string_view bytes) {
    Bytes record(1, static_cast<char>(kind));
    record += bytes;
    return record;
}

}  // namespace

Bytes maskedPayload(std::string_view payload) {
    const auto colon = payload.find(':');
    if (!payload.starts_with('K') || colon == std::string_view::npos) {
        return Bytes(payload);
    }
    return Bytes(payload.substr(0, colon + 1)) + Bytes(kPasswordHidden);
}

TraceRecorder::TraceRecorder(const Clock& clock, TraceOutput& output, LogSink& log,
                             TraceLimits limits)
    : clock_(clock), output_(output), log_(log), limits_(limits) {
    writeHeader();
}

void TraceRecorder::serialRead(const Bytes& bytes) {
    record(TraceInterface::Radio, pcapng::Direction::Inbound, bytes);
}

void TraceRecorder::serialWritten(const Bytes& bytes) {
    record(TraceInterface::Radio, pcapng::Direction::Outbound, bytes);
}

void TraceRecorder::serverRead(int link, const Bytes& bytes) {
    if (link < 0 || link > 1) {
        return;
    }
    record(serverInterface(link), pcapng::Direction::Inbound,
           serverRecord(ServerRecord::RawRead, bytes));
    recordReceived(link, bytes);
}

void TraceRecorder::serverSent(int link, const Bytes& bytes) {
    if (link < 0 || link > 1) {
        return;
    }
    recordSent(link, bytes);
}

void TraceRecorder::logLine(const std::string& line) {
    record(TraceInterface::EventLog, pcapng::Direction::Unknown, line);
}

void TraceRecorder::recordReceived(int link, const Bytes& bytes) {
    LinkStreams& streams = links_.at(static_cast<std::size_t>(link));
    Bytes& frame = streams.receivedFrame;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) != kFrameEnd) {
            if (frame.size() < kMaxWireFrame) {
                frame.push_back(c);
            } else {
                streams.receivedOverlong = true;
            }
            continue;
        }
        if (!frame.empty() && !streams.receivedOverlong) {
            Bytes wire(1, static_cast<char>(kFrameEnd));
            wire += frame;
            wire += static_cast<char>(kFrameEnd);
            record(serverInterface(link), pcapng::Direction::Inbound,
                   serverRecord(ServerRecord::Packet, wire));
        }
        frame.clear();
        streams.receivedOverlong = false;
    }
}

void TraceRecorder::recordSent(int link, const Bytes& bytes) {
    links_.at(static_cast<std::size_t>(link))
        .sent.feed(
            bytes,
            [this, link](std::string_view payload) {
                record(serverInterface(link), pcapng::Direction::Outbound,
                       serverRecord(ServerRecord::Packet, FormPacket(maskedPayload(payload))));
            },
            [] {});
}

void TraceRecorder::record(TraceInterface interface, pcapng::Direction direction,
                           std::string_view data) {
    if (stopped_) {
        return;
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(clock_.wallNow().time_since_epoch())
            .count();
    Bytes block = pcapng::enhancedPacketBlock(static_cast<std::uint32_t>(interface),
                                              static_cast<std::uint64_t>(micros), direction, data);
    if (fileBytes_ > headerBytes_ && fileBytes_ + block.size() > limits_.maxFileBytes) {
        output_.rotate(limits_.files);
        writeHeader();
    }
    append(std::move(block));
}

void TraceRecorder::writeHeader() {
    fileBytes_ = 0;
    append(pcapng::sectionHeaderBlock(versionText()));
    for (std::size_t i = 0; i < kInterfaceNames.size(); ++i) {
        append(pcapng::interfaceDescriptionBlock(kInterfaceLinkTypes.at(i), kInterfaceNames.at(i)));
    }
    headerBytes_ = fileBytes_;
}

void TraceRecorder::append(Bytes block) {
    if (outputFailed()) {
        return;
    }
    fileBytes_ += block.size();
    output_.append(std::move(block));
}

bool TraceRecorder::outputFailed() {
    if (stopped_) {
        return true;
    }
    const auto failure = output_.failure();
    if (!failure) {
        return false;
    }
    // Stopped first: the line logged here comes back to this recorder as a log line.
    stopped_ = true;
    log_.addText1("<ERROR> Trace (" + *failure + "; the gateway goes on without it)");
    return true;
}

}  // namespace mvs
