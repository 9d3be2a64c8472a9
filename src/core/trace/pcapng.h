#pragma once
// pcapng, the capture format Wireshark and tshark read natively: the blocks of a trace built as
// bytes (little-endian), and read back for the simulators' replay. No file in sight: the
// recorder hands the blocks to its TraceOutput.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"

namespace mvs::pcapng {

/// The link-layer types set aside for private use; each kind of interface has its own.
inline constexpr std::uint16_t kLinkTypeUser0 = 147;

/// Which way a packet went, as the flags of its block say it.
enum class Direction : std::uint8_t {
    Unknown = 0,
    Inbound = 1,   ///< read by the gateway
    Outbound = 2,  ///< written by the gateway
};

/// The section header: opens a file; `application` names the program that wrote it.
Bytes sectionHeaderBlock(std::string_view application);
/// One interface; interfaces are numbered from 0 in the order of their blocks. Time stamps of
/// its packets are in microseconds.
Bytes interfaceDescriptionBlock(std::uint16_t linkType, std::string_view name);
/// One packet of interface `interfaceId`, `micros` microseconds after 1970-01-01 UTC.
Bytes enhancedPacketBlock(std::uint32_t interfaceId, std::uint64_t micros, Direction direction,
                          std::string_view data);

/// One packet read back from a trace.
struct Packet {
    std::uint32_t interfaceId = 0;
    std::uint16_t linkType = 0;
    std::string interfaceName;
    std::uint64_t micros = 0;
    Direction direction = Direction::Unknown;
    Bytes data;
};

struct ReadResult {
    std::vector<Packet> packets;
    std::string error;  ///< why reading stopped early; empty when the whole file was read
};

/// The packets of a little-endian pcapng file with microsecond time stamps, as this program
/// writes them. Reading stops at the first block that does not hold together (a file cut short
/// by a full disk keeps every block before it); blocks of other types are skipped.
ReadResult readPackets(std::string_view file);

}  // namespace mvs::pcapng
